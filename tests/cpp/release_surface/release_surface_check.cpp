// The command surface of a build without test hooks (the one `make run`
// starts): this file and the core it links are compiled without
// QUILLORA_TEST_HOOKS, so no test command exists and the capability refuses
// every test command's name as not allowed.
#include <gtest/gtest.h>

#include <algorithm>

#include "config/app_config.hpp"
#include "lib/app_paths.hpp"
#include "lib/capability.hpp"
#include "lib/command_table.hpp"
#include "lib/permissions.hpp"
#include "lib/test_commands.hpp"

using namespace quillora_lib;

#ifdef QUILLORA_TEST_HOOKS
#error "the release surface is checked in a build without test hooks"
#endif

TEST(ReleaseSurface, NoTestCommandExistsAndEachIsRefusedAsNotAllowed) {
  EXPECT_TRUE(test_command_names().empty());
  ASSERT_FALSE(test_only_command_names().empty());
  for (const auto& name : application_commands()) EXPECT_NE(name.rfind("test_", 0), 0u) << name;
  for (const auto& p : permission_manifest()) EXPECT_EQ(p.command.find("test_"), std::string::npos) << p.id;

  AppPaths paths;
  paths.config_dir = "/nonexistent/config/app";
  paths.local_data_dir = "/nonexistent/data/app";
  paths.records_dir = "/nonexistent/state/app";
  paths.documents_dir = "/nonexistent/home/Documents";
  Capability capability = default_capability(config::build_app_config(config::build_settings()), paths);
  for (const auto& name : test_only_command_names()) {
    auto why = capability.refuse(name, "main", /*own_page=*/true, /*registered=*/false);
    ASSERT_TRUE(why.has_value()) << name;
    EXPECT_EQ(*why, name + " not allowed on window \"main\"");
  }
  EXPECT_EQ(capability.refuse("platform_info", "main", true, true), std::nullopt);
}
