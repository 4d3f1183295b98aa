// Every public error number has a text of its own; other numbers do not.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "netclient.h"
#include "vistrek.h"

namespace {

// The text for -10 stands as the unknown-number text. Each listed code must differ from it and
// from every other code, so the set of texts is as large as the code list. Code 3 falls back to
// the unknown text.
TEST(ErrorText, EveryUpgradeCodeIsNamedDistinctly) {
    const int codes[] = {
        TELAV_ROM_RUNNING,      TELAV_ROM_DONE,           TELAV_ROM_NONE,
        TELAV_ROM_OPEN_FAILED,  TELAV_ROM_READ_FAILED,    TELAV_ROM_BAD_ADDRESS,
        TELAV_ROM_LINK_FAILED,  TELAV_ROM_SEND_FAILED,    TELAV_ROM_LOGIN_REFUSED,
        TELAV_ROM_START_FAILED, TELAV_ITM_UNKNOWN_HANDLE, TELAV_ITM_NOT_INITIALISED};
    const std::string unknown = TELAV_ClientErrorText(-10);
    std::set<std::string> texts;
    for (int code : codes) {
        const std::string text = TELAV_ClientErrorText(code);
        EXPECT_NE(text, unknown) << code;
        texts.insert(text);
    }
    EXPECT_EQ(texts.size(), std::size(codes));
    EXPECT_EQ(std::string(TELAV_ClientErrorText(3)), unknown);
}

TEST(ErrorText, DetectionResults) {
    std::set<std::string> texts;
    // The three detection failures, 1 and 0 must give five different texts.
    for (int code : std::initializer_list<int>{VISTREK_DETECT_TIMED_OUT, VISTREK_DETECT_BAD_ADDRESS,
                                               VISTREK_DETECT_NOT_INITIALISED, 1, 0})
        texts.insert(VISTREK_ErrorText(code));
    EXPECT_EQ(texts.size(), 5u);
    // The device's own numbers share one text, whatever their value.
    EXPECT_STREQ(VISTREK_ErrorText(-4), VISTREK_ErrorText(0));
    EXPECT_STREQ(VISTREK_ErrorText(7), VISTREK_ErrorText(1));
}

}  // namespace
