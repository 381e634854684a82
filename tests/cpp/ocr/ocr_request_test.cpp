// The text-recognition command's request: header values, bounds, the order
// of the checks, the thread rule, and the answer's form.
#include <gtest/gtest.h>

#include <charconv>

#include <future>

#include "lib/worker_pool.hpp"
#include "ocr_support.hpp"

using namespace quillora_lib;
using namespace ocr_support;

namespace {

// The reply's {kind, message}, or "value" for an answer.
std::pair<std::string, std::string> outcome(const CommandReply& reply) {
  if (reply.ok()) return {"value", reply.json.dump()};
  return {reply.json.at("kind").get<std::string>(), reply.json.at("message").get<std::string>()};
}

// Past every check of the request, the reading needs the resource folder:
// a program without one answers that.
const std::pair<std::string, std::string> kAccepted = {"unavailable",
                                                       "no resource folder: the program has no resources folder"};

// Each call starts from a fresh state and an environment that was given nothing, so no case sees a
// model opened by another. A request that passes its checks ends in the answer of kAccepted, and a
// refused one in its own message; comparing the two tells them apart without running a model.
CommandReply send(CommandRequest request) {
  ocr::OcrState state;
  subject::ModelEnvironment no_resources;
  return ocr::read_text_crop(state, no_resources, request);
}

}  // namespace

TEST(OcrRequest, HeaderValuesAreUnsignedDecimalsWithBlanksAndAPlusAllowed) {
  struct Case {
    // No value leaves the header out of the request altogether, which is a different case from the
    // empty string, though both must end in the same message.
    std::optional<std::string> job;
    bool accepted;
  };
  const Case cases[] = {
      {"12", true},
      {"  12 ", true},
      {"\t12\t", true},
      {"+12", true},
      {"12a", false},
      {"-12", false},
      {"", false},
      {"   ", false},
      {"+", false},
      {"1\xC3\xA9", false},                 // a byte above 0x7E
      {"1\x01", false},                     // a control byte
      {"100000000000000000000", false},     // 21 digits, past 64 bits
      {"18446744073709551616", false},      // 2^64
      {std::nullopt, false},
  };
  for (const auto& c : cases) {
    // Width, height and body describe a valid 1 × 1 crop, so the job header alone decides each
    // outcome.
    std::map<std::string, std::string> headers = {{"x-ql-width", "1"}, {"x-ql-height", "1"}};
    if (c.job) headers["x-ql-job"] = *c.job;
    auto got = outcome(send(crop_request(headers, white_crop(1, 1))));
    if (c.accepted)
      EXPECT_EQ(got, kAccepted) << c.job.value_or("(missing)");
    else
      EXPECT_EQ(got, std::make_pair(std::string("invalid"), std::string("missing or bad x-ql-job header")))
          << c.job.value_or("(missing)");
  }
}

TEST(OcrRequest, ChecksBoundsInOrderAndNamesTheFirstBadHeader) {
  using Headers = std::map<std::string, std::string>;
  struct Case {
    const char* what;
    Headers headers;
    // The body's length in bytes, at four per pixel: 3000 × 1 needs 12000, and 2 × 2 needs 16, so
    // 15 is one short.
    std::size_t body_length;
    std::pair<std::string, std::string> expected;
  };
  const std::pair<std::string, std::string> sides = {"invalid", "picture must be 1\u20133000 px a side"};
  // A row meant to fail at one check satisfies the others: 3001 × 1 comes with its full 12004
  // bytes, so only the bound on the sides can refuse it. Rows with two faults fix the order
  // instead: headers, job bound, sides, then length. A 0 × 1 picture with 99 bytes fails both of
  // the last two and must name the sides.
  const Case cases[] = {
      {"largest job", {{"x-ql-job", "4294967295"}, {"x-ql-width", "1"}, {"x-ql-height", "1"}}, 4, kAccepted},
      {"job of 2^32", {{"x-ql-job", "4294967296"}, {"x-ql-width", "1"}, {"x-ql-height", "1"}}, 4,
       {"invalid", "bad job id"}},
      {"width 3000", {{"x-ql-job", "1"}, {"x-ql-width", "3000"}, {"x-ql-height", "1"}}, 12000, kAccepted},
      {"width 3001", {{"x-ql-job", "1"}, {"x-ql-width", "3001"}, {"x-ql-height", "1"}}, 12004, sides},
      {"height 0", {{"x-ql-job", "1"}, {"x-ql-width", "1"}, {"x-ql-height", "0"}}, 0, sides},
      {"a byte short", {{"x-ql-job", "1"}, {"x-ql-width", "2"}, {"x-ql-height", "2"}}, 15,
       {"invalid", "picture bytes do not match its size"}},
      // Job and width both bad: the job is named.
      {"two bad headers", {{"x-ql-job", "x"}, {"x-ql-width", "y"}, {"x-ql-height", "1"}}, 4,
       {"invalid", "missing or bad x-ql-job header"}},
      {"width and height bad", {{"x-ql-job", "1"}, {"x-ql-width", "-1"}}, 4,
       {"invalid", "missing or bad x-ql-width header"}},
      // Every header reads before any bound is checked, and the job's bound
      // comes before the sides'.
      {"huge job, bad height", {{"x-ql-job", "4294967296"}, {"x-ql-width", "1"}, {"x-ql-height", "z"}}, 4,
       {"invalid", "missing or bad x-ql-height header"}},
      {"huge job, no width", {{"x-ql-job", "4294967296"}, {"x-ql-width", "0"}, {"x-ql-height", "1"}}, 0,
       {"invalid", "bad job id"}},
      {"sides before length", {{"x-ql-job", "1"}, {"x-ql-width", "0"}, {"x-ql-height", "1"}}, 99, sides},
  };
  for (const auto& c : cases)
    EXPECT_EQ(outcome(send(crop_request(c.headers, Pixels(c.body_length, 0)))), c.expected) << c.what;

  // A request that is valid in every other respect, so the refusal can only come from the raw
  // flag.
  CommandRequest json_call = crop_request(1, 1, white_crop(1, 1));
  json_call.raw = false;
  EXPECT_EQ(outcome(send(json_call)), std::make_pair(std::string("invalid"), std::string("expected raw picture bytes")));
}

TEST(OcrRequest, SessionsGetHalfTheProcessorsBetweenOneAndSix) {
  // Half is rounded down and then held to the range: 3 gives 1, 11 gives 5, 64 stops at 6, and 0
  // is raised to 1.
  const std::pair<int, int> table[] = {{0, 1}, {1, 1}, {2, 1}, {3, 1}, {4, 2}, {11, 5}, {12, 6}, {16, 6}, {64, 6}};
  for (auto [processors, threads] : table) EXPECT_EQ(subject::thread_count_for(processors), threads) << processors;

  // Both sessions are made with the environment's count.
  ScriptedRig rig;
  // Set before the first read, because the sessions are opened during it and then kept; a later
  // change would not reach them.
  rig.env.threads = [] { return 5; };
  ASSERT_TRUE(rig.read(4, 4, white_crop(4, 4)).ok());
  EXPECT_EQ(rig.engine->last_threads, 5);
  EXPECT_EQ(rig.engine->opened["detector"], 1);
  EXPECT_EQ(rig.engine->opened["recognizer"], 1);
}

TEST(OcrRequest, AnswersTextThenTheConfidenceAsA32BitNumber) {
  ScriptedRig rig;
  rig.engine->script("recognizer", [](const ModelRun&) {
    // Two steps of scores laid end to end, so index kClasses is class 0 of the second step. That
    // blank adds no character and does not enter the mean, which leaves the confidence at the p of
    // "A" alone, about 0.071.
    std::vector<float> logits(2 * kClasses, 0.0f);
    logits[static_cast<std::size_t>(class_of('A'))] = 2.0f;  // p = e² / (e² + 96)
    logits[kClasses] = 5.0f;                                // then a blank
    return onnx::Result<onnx::Outputs>(answer({1, 2, kClasses}, logits));
  });
  CommandReply reply = rig.read(2, 2, white_crop(2, 2));
  ASSERT_TRUE(reply.ok()) << reply.json.dump();
  const float p = std::exp(2.0f) / (std::exp(2.0f) + 96.0f);
  ASSERT_EQ(reply.json.size(), 2u);
  // In an object sorted by key "confidence" would come first, so this holds only while the reply
  // keeps the order in which its fields were added.
  EXPECT_EQ(reply.json.begin().key(), "text");
  EXPECT_EQ(reply.json.at("text"), "A");
  // Written as the shortest text of its 32-bit value (0.9, not
  // 0.8999999761581421), which reads back as that value.
  const std::string written = reply.json.at("confidence").dump();
  const float value = std::stof(written);
  EXPECT_NEAR(value, p, 1e-6) << written;
  // Without a format or precision, to_chars writes the shortest text that reads back as the same
  // float. It adds no terminator, hence the zero stored at the returned end.
  char shortest[32];
  *std::to_chars(shortest, shortest + sizeof shortest, value).ptr = '\0';
  EXPECT_EQ(written, shortest);
  // The same value widened to a double could need up to 17 significant digits, which would not fit
  // this limit.
  EXPECT_LE(written.size(), 11u) << written;
}

TEST(OcrManifest, ReadsBothEntriesAndNothingElse) {
  const ocr::OcrManifest shipped = ocr::parse_manifest(std::string(model_files::compiled_manifest("ai")));
  EXPECT_EQ(shipped.models.ocrDetection.file, "rapidocr-det-mobile.onnx");
  EXPECT_EQ(shipped.models.ocrRecognitionEn.file, "rapidocr-rec-en-mobile.onnx");
  EXPECT_EQ(shipped.models.ocrDetection.sha256.size(), 64u);

  // The entry carries keys beyond the file and its hash, and a hash in capitals; parsing must
  // accept both. The manifest built from it has nothing but "models" at the top level.
  const Json entry = {{"file", "d.onnx"}, {"sha256", std::string(64, 'A')}, {"bytes", 1}, {"inputs", Json::array()},
                      {"outputs", Json::array()}, {"license", "MIT"}};
  const Json only_ours = {{"models", {{"ocrDetection", entry}, {"ocrRecognitionEn", entry}}}};
  EXPECT_EQ(ocr::parse_manifest(only_ours.dump()).models.ocrRecognitionEn.file, "d.onnx");
  const Json without_recognizer = {{"about", "x"}, {"models", {{"ocrDetection", entry}}}};
  try {
    ocr::parse_manifest(without_recognizer.dump());
    ADD_FAILURE() << "a manifest without the recognizer parsed";
  } catch (const std::exception& e) {
    // rfind from position 0 tests for a prefix, so the rest of the message stays free to change.
    // The prefix names both entries even when only one is absent.
    EXPECT_EQ(std::string(e.what()).rfind("resources/ai/MANIFEST.json has ocrDetection/ocrRecognitionEn", 0), 0u)
        << e.what();
  }
}

TEST(OcrCommands, ReleaseAnswersInsideTheCallAndReadingOnThePool) {
  // Declared first and so destroyed last: the commands registered below work on the rig's state
  // and environment, which must outlive the pool and the dispatcher.
  ScriptedRig rig;
  WorkerPool pool{2};
  Dispatcher dispatcher{pool};
  ocr::register_ocr_commands(dispatcher, rig.state, rig.env);

  // The reading is answered from the pool, so the test blocks on the future before it looks at the
  // reply or the slots.
  std::promise<CommandReply> read;
  ASSERT_TRUE(dispatcher.dispatch(crop_request(4, 4, white_crop(4, 4)), [&](CommandReply r) { read.set_value(r); }));
  const CommandReply answer = read.get_future().get();
  ASSERT_TRUE(answer.ok()) << answer.json.dump();
  EXPECT_EQ(answer.json.at("text"), "Color 12");
  // Both slots must be filled here, or finding them empty after the release would prove nothing.
  ASSERT_TRUE(rig.state.detector.open && rig.state.recognizer.open);

  CommandRequest release;
  release.name = "ocr_release";
  // A plain optional is enough, without a promise, because the callback must run on this thread
  // before dispatch returns. If the release moved to the pool, the check below could find it still
  // empty.
  std::optional<CommandReply> released;
  ASSERT_TRUE(dispatcher.dispatch(release, [&](CommandReply r) { released = r; }));
  ASSERT_TRUE(released.has_value());  // answered before dispatch returned
  EXPECT_TRUE(released->ok());
  EXPECT_TRUE(released->json.is_null());
  EXPECT_FALSE(rig.state.detector.open || rig.state.recognizer.open);
}
