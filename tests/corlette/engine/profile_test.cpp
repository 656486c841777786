// The user's profile as the engine reads it at start: a file that QSettings wrote (language, device row,
// port) chooses the same things, and the choices the engine stores read back through QSettings.
#include <gtest/gtest.h>

#include <QSettings>
#include <QString>
#include <QTemporaryDir>

#include <cstdlib>
#include <optional>

#include "corlette/engine/control_ids.h"
#include "corlette/engine/corlette_engine.h"
#include "corlette/transfer/transfer_threads.h"
#include "corlette/engine/profile_settings.h"
#include "platform/text/text.h"
#include "sim/common/pseudo_terminal.h"
#include "tests/corlette/common/fake_dialog_controls.h"
#include "tests/corlette/common/settings_read_back.h"

namespace corlette {
namespace {

// Each case writes settings with QSettings into a temporary folder, starts an engine on two
// pseudo-terminals and compares its device row, language and port with the case's expectations. It
// then changes language and row through the engine and reads the file again. Both sides find the
// same file only because they share this application name and the redirected configuration folder,
// which has to be in place before either is created.
const QString kApplication = QStringLiteral("CorletteProfileTest");

struct StoredProfile {
    const char* name;
    // An empty optional leaves the key out of the file altogether, which differs from storing 0.
    std::optional<int> device;
    bool portStored;  ///< the second of two ports
    std::optional<int> language;
    // Combo index after the start; -1 means that no row is selected.
    int expectedRow;
    bool expectedEnglish;
};

class ProfileTest : public ::testing::TestWithParam<StoredProfile> {
protected:
    void SetUp() override
    {
        // A fatal failure here makes GoogleTest skip the test body, so no settings are written
        // without a valid folder.
        ASSERT_TRUE(m_configDir.isValid());
        ::setenv("XDG_CONFIG_HOME", m_configDir.path().toLocal8Bit().constData(), 1);
        // Applies only to QSettings objects created afterwards, hence its place ahead of the test
        // body.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_configDir.path());
    }
    void TearDown() override { ::unsetenv("XDG_CONFIG_HOME"); }

    // GoogleTest builds a new fixture for each case, and the folder is deleted with it, so no case
    // finds the settings of another.
    QTemporaryDir m_configDir;
};

TEST_P(ProfileTest, WhatQSettingsStoredIsWhatTheEngineStartsWith)
{
    const StoredProfile& c = GetParam();
    sim::PseudoTerminal first;
    sim::PseudoTerminal second;
    {
        QSettings settings(QStringLiteral("Quorvane"), kApplication);
        if (c.device) {
            settings.setValue(QStringLiteral("PrevDevice"), *c.device);
        }
        if (c.portStored) {
            settings.setValue(QStringLiteral("PrevCOM"), QString::fromStdString(second.SlavePath()));
        }
        if (c.language) {
            settings.setValue(QStringLiteral("PrevLang"), *c.language);
        }
        // Forces the values into the file, so that the status checked next covers the write as
        // well.
        settings.sync();
        ASSERT_EQ(settings.status(), QSettings::NoError);
    }

    testing::FakeDialogControls ui;
    UserProfile profile(kApplication.toStdU16String());
    CorletteEngine engine(ui, profile, FirmwareTransfers());
    // With nothing stored the first port is expected, so a stored second port cannot be matched by
    // the default.
    engine.ServeOnlyPorts({first.SlavePath(), second.SlavePath()});
    engine.Start();

    EXPECT_EQ(ui.ComboSelection(kIdDeviceList), c.expectedRow);
    EXPECT_EQ(engine.View().english, c.expectedEnglish);
    EXPECT_EQ(ui.State(kIdDeviceLabel).text, c.expectedEnglish ? u"Device:" : u"Gerät:");
    const std::string expectedPort = c.portStored ? second.SlavePath() : first.SlavePath();
    EXPECT_EQ(platform::Utf16ToUtf8(engine.View().portPath), expectedPort);

    // What the engine stores at start and on a change, QSettings reads back.
    const QString file = QSettings(QStringLiteral("Quorvane"), kApplication).fileName();
    // Where no port was stored, this value can only come from the engine's own start.
    EXPECT_EQ(testing::ReadSettingsAfresh(file, m_configDir.path())->value(QStringLiteral("PrevCOM")).toString(),
              QString::fromStdString(expectedPort));
    engine.SetLanguage(false);
    // No case stores row 3, so reading 3 back proves that the pick was written.
    engine.PickDeviceRow(3);
    const auto after = testing::ReadSettingsAfresh(file, m_configDir.path());
    EXPECT_EQ(after->value(QStringLiteral("PrevLang")).toInt(), 0);
    EXPECT_EQ(after->value(QStringLiteral("PrevDevice")).toInt(), 3);
}

INSTANTIATE_TEST_SUITE_P(
    Profiles, ProfileTest,
    ::testing::Values(StoredProfile{"EnglishRowTwoSecondPort", 2, true, 1, 2, true},
                      StoredProfile{"GermanRowZeroSecondPort", 0, true, 0, 0, false},
                      StoredProfile{"NothingStoredYet", std::nullopt, false, std::nullopt, 0, false},
                      StoredProfile{"RowBeyondTheListLeavesNoSelection", 7, false, 1, -1, true}),
    [](const ::testing::TestParamInfo<StoredProfile>& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace corlette
