#pragma once
// Release archives are accepted only when their minisign signature verifies
// against the public key of the build's configuration.
#include <optional>
#include <string>
#include <string_view>

#include "updater/error.hpp"

namespace quillora_lib::updater {

// Checks `data` against `signature` (base64 of a minisign signature file)
// and `public_key` (base64 of a minisign public-key file): the key id, the
// signature over the data (BLAKE2b-prehashed or legacy) and the global
// signature over the signature and its trusted comment. The release
// document is not signed, so the version it offers and the machine it is
// for are bound to the archive by the trusted comment, which must hold
// "version:<expected_version>" and "target:<expected_target>" (fields
// separated by blanks, each once): "version:1.0.3 target:linux-x86_64".
// Failures: BadBase64, SignatureNotText (the base64 given), BadSignature.
std::optional<Error> verify_signature(std::string_view data, const std::string& signature,
                                      const std::string& public_key, const std::string& expected_version,
                                      const std::string& expected_target);

}  // namespace quillora_lib::updater
