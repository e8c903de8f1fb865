// The language of what a window start stopped by a held data folder says: the user's message
// languages in gettext's order, and the first of them the program speaks, picked as the page
// picks its own.
#include <gtest/gtest.h>

#include <map>

#include "shell/startup.hpp"

namespace kestrum::shell {
namespace {

TEST(DataFolderHeldTexts, AreInTheFirstMessageLanguageTheProgramSpeaks) {
  const DataFolderHeldTexts en = kDataFolderHeldEnglish;
  const DataFolderHeldTexts zh = kDataFolderHeldChinese;
  const struct {
    std::vector<std::string> languages;
    DataFolderHeldTexts shown;
  } cases[] = {
      {{}, en},
      {{"zh_CN.UTF-8"}, zh},
      {{"zh_SG"}, zh},
      {{"zh"}, zh},
      {{"zh-Hans-CN"}, zh},
      {{"zh_CN@pinyin"}, zh},
      {{"ZH_cn.utf8"}, zh},
      {{"en_US.UTF-8", "zh_CN.UTF-8"}, en},
      {{"fr_FR", "zh_CN"}, zh},       // a language the program does not speak is passed over
      {{"zh_TW.UTF-8"}, en},          // Traditional Chinese is not shown in Simplified
      {{"zh_HK", "zh_CN"}, zh},
      {{"zh-Hant-CN", "de"}, en},
      {{"zh_MO"}, en},
      {{"zhx"}, en},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.languages.empty() ? "(none)" : c.languages.front());
    EXPECT_EQ(data_folder_held_texts(c.languages).message, c.shown.message);
    EXPECT_EQ(data_folder_held_texts(c.languages).close, c.shown.close);
  }
}

TEST(MessageLanguages, FollowGettextsOrderOfTheEnvironment) {
  using Environment = std::map<std::string, std::string, std::less<>>;
  const struct {
    Environment environment;
    std::vector<std::string> languages;
  } cases[] = {
      {{}, {}},
      {{{"LANG", "zh_CN.UTF-8"}}, {"zh_CN.UTF-8"}},
      {{{"LANG", "en_US.UTF-8"}, {"LC_MESSAGES", "zh_CN.UTF-8"}}, {"zh_CN.UTF-8"}},
      {{{"LANG", "en_US.UTF-8"}, {"LC_MESSAGES", "de_DE"}, {"LC_ALL", "zh_CN.UTF-8"}}, {"zh_CN.UTF-8"}},
      {{{"LANG", "zh_CN.UTF-8"}, {"LC_ALL", ""}}, {"zh_CN.UTF-8"}},  // an empty one counts as unset
      {{{"LANG", "en_US.UTF-8"}, {"LANGUAGE", "zh_CN::fr"}}, {"zh_CN", "fr", "en_US.UTF-8"}},
      // The C locale shows the program's own texts, whatever LANGUAGE asks for.
      {{{"LANG", "C"}, {"LANGUAGE", "zh_CN"}}, {}},
      {{{"LC_ALL", "POSIX"}, {"LANG", "zh_CN.UTF-8"}}, {}},
      {{{"LANG", "C.UTF-8"}, {"LANGUAGE", "zh_CN"}}, {}},
      {{{"LANGUAGE", "zh_CN"}}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.environment));
    auto read = [&](std::string_view name) -> std::optional<std::string> {
      auto found = c.environment.find(name);
      if (found == c.environment.end()) return std::nullopt;
      return found->second;
    };
    EXPECT_EQ(message_languages(read), c.languages);
  }
}

}  // namespace
}  // namespace kestrum::shell
