/*
 * Checks the fixed identity, window and security settings that build_app_context produces. It also
 * covers the semantic-version parser's accepted and rejected forms, and checks that the start-up
 * scripts carry their names and the bridge key.
 */
#include "app_context.h"

#include <gtest/gtest.h>

#include "bridge_script.h"
#include "csp_policy.h"
#include "test_support.h"

namespace quorvel {
namespace {

TEST(AppContext, IdentityWindowAndGrants) {
  test::AssetFixture assets({{"/index.html", test::bytes_of("<!doctype html>")}});
  AppContext context = build_app_context(assets.assets());
  EXPECT_EQ(context.config.identifier, "com.quorvel.editor");
  EXPECT_EQ(context.config.product_name, "QuorvelEditor");
  EXPECT_EQ(context.config.version, "0.1.0");
  EXPECT_EQ(context.config.security.csp, kContentSecurityPolicy);
  EXPECT_FALSE(context.config.security.disable_csp_completion);
  EXPECT_FALSE(context.config.security.freeze_prototype);
  EXPECT_TRUE(context.config.security.capabilities.empty());
  EXPECT_EQ(context.config.build.dev_url, "http://localhost:5173");
  EXPECT_EQ(context.config.build.frontend_dist, "../dist");
  EXPECT_EQ(context.config.bundle_icons,
            (std::vector<std::string>{"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png", "icons/icon.icns",
                                      "icons/icon.ico"}));
  EXPECT_FALSE(context.config.tray_icon);

  ASSERT_EQ(context.config.windows.size(), 1u);
  const WindowConfig& window = context.config.windows[0];
  EXPECT_EQ(window.label, "main");
  EXPECT_TRUE(window.create);
  EXPECT_EQ(window.url, "index.html");
  EXPECT_EQ(window.title, "Quorvel - Character Card Editor");
  EXPECT_EQ(window.width, 1280);
  EXPECT_EQ(window.height, 860);
  EXPECT_EQ(window.min_width, 900);
  EXPECT_EQ(window.min_height, 640);
  EXPECT_FALSE(window.drag_drop_enabled);

  EXPECT_EQ(context.package.name, "QuorvelEditor");
  EXPECT_EQ(context.package.version, (SemVer{0, 1, 0, "", ""}));
  EXPECT_EQ(context.package.authors, "Quorvel");
  EXPECT_EQ(context.package.description, "Local-only JanitorAI character card editor");
  EXPECT_EQ(context.package.crate_name, "quorvel-editor");
  // The context keeps the address of the asset table it was built from, not its own table, so that
  // table must outlive the context.
  EXPECT_EQ(context.assets, &assets.assets());
  // The grant count is pinned exactly: adding or removing an allowed entry means updating this
  // number.
  EXPECT_EQ(context.grants.allowed.size(), 106u);
}

struct VersionCase {
  std::string text;
  std::optional<SemVer> version;
};

// The rejected forms are a missing patch part, a non-numeric part, a leading zero, and a hyphen
// with nothing after it. Text after '+' lands in the last field, and text after '-' in the one
// before it.
TEST(SemVer, Parsing) {
  const VersionCase cases[] = {
      {"0.1.0", SemVer{0, 1, 0, "", ""}},
      {"1.2.3-beta.1+build.5", SemVer{1, 2, 3, "beta.1", "build.5"}},
      {"10.20.30+meta", SemVer{10, 20, 30, "", "meta"}},
      {"1.2", std::nullopt},
      {"1.2.x", std::nullopt},
      {"01.2.3", std::nullopt},
      {"1.2.3-", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_semver(c.text), c.version) << c.text;
}

TEST(StartupScripts, CarryTheNamesAndTheKey) {
  // The key holds a quote and a backslash, which the script must escape. It also holds angle
  // brackets and a slash, which the expected literal below shows left as they are.
  std::string key = "a<b>c\"d\\e/f1234567890";
  auto script = bridge_startup_script(key);
  EXPECT_NE(script.find("\"__QUORVEL_DESKTOP__\""), std::string::npos);
  EXPECT_NE(script.find("\"__QUORVEL_BRIDGE__\""), std::string::npos);
  EXPECT_NE(script.find("\"ipc://localhost/\""), std::string::npos);
  EXPECT_NE(script.find("\"Quorvel-Bridge-Key\""), std::string::npos);
  EXPECT_NE(script.find(R"("a<b>c\"d\\e/f1234567890")"), std::string::npos);  // a JSON string literal
  // The key itself holds no '@', so any '@' found would come from the script's own text.
  EXPECT_EQ(script.find('@'), std::string::npos);                             // every placeholder filled

  auto dialogs = dialog_startup_script();
  EXPECT_NE(dialogs.find("\"plugin:dialog|message\""), std::string::npos);
  EXPECT_NE(dialogs.find("window.alert"), std::string::npos);
  EXPECT_NE(dialogs.find("window.confirm"), std::string::npos);
  // Only alert and confirm are taken over; the dialog script must not touch prompt.
  EXPECT_EQ(dialogs.find("window.prompt"), std::string::npos);
}

}  // namespace
}  // namespace quorvel
