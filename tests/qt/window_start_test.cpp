// What both window programs do before their window opens: --version and --help, and Qt's own texts in the
// user's language.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QLocale>
#include <QPushButton>
#include <QTranslator>
#include <sstream>
#include <string>
#include <vector>

#include "qt/qt_translations.h"
#include "platform/console/window_command_line.h"
#include "qv_version.h"

namespace {

// Puts the program's name in front, as argv[0], and hands over the rest: {"--version"} arrives
// with a count of 2. The result is the exit code to end with, or nullopt when the window should
// open; `output` is overwritten with what was printed.
std::optional<int> run(std::vector<const char*> arguments, std::string& output)
{
    arguments.insert(arguments.begin(), "Larkspan");
    std::ostringstream out;
    const auto result = platform::handleWindowCommandLine(
        static_cast<int>(arguments.size()), arguments.data(), "Larkspan", "Updates devices.", out);
    output = out.str();
    return result;
}

}  // namespace

TEST(WindowCommandLine, VersionAndHelpEndTheProgramEverythingElseStartsIt)
{
    struct Case {
        std::vector<const char*> arguments;
        std::optional<int> exitCode;
        std::string outputStart;
    };
    // "--versions" must not pass for "--version", and "--version" counts even behind Qt's own
    // options.
    const Case cases[] = {
        {{"--version"}, 0, std::string("Larkspan ") + QV_VERSION + "\n"},
        {{"--help"}, 0, "Usage: Larkspan [--help | --version]\n\nUpdates devices.\n"},
        {{"-h"}, 0, "Usage: Larkspan"},
        {{"-platform", "offscreen", "--version"}, 0, "Larkspan "},
        {{}, std::nullopt, ""},
        {{"-platform", "offscreen"}, std::nullopt, ""},  // Qt's own options reach Qt as before
        {{"--versions"}, std::nullopt, ""},
    };
    for (const Case& c : cases) {
        std::string output;
        EXPECT_EQ(run(c.arguments, output), c.exitCode) << c.outputStart;
        EXPECT_EQ(output.substr(0, c.outputStart.size()), c.outputStart);
        if (!c.exitCode) {
            // An empty expected start fits any text, so silence has to be checked separately.
            EXPECT_TRUE(output.empty());
        }
    }
}

TEST(QtTranslations, StandardButtonsFollowTheLocale)
{
    // QApplication keeps references to argc and argv, so both are locals that outlive it.
    int argc = 1;
    char name[] = "window_start_test";
    char* argv[] = {name, nullptr};
    QApplication app(argc, argv);

    struct Case {
        QLocale locale;
        bool installed;
        QString cancel;
    };
    const Case cases[] = {
        {QLocale(QLocale::German, QLocale::Germany), true, QStringLiteral("Abbrechen")},
        {QLocale(QLocale::German, QLocale::Switzerland), true, QStringLiteral("Abbrechen")},
        {QLocale(QLocale::French, QLocale::France), true, QStringLiteral("Annuler")},
        {QLocale(QLocale::English, QLocale::UnitedStates), false, QStringLiteral("Cancel")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(platform::installQtTranslations(app, c.locale), c.installed)
            << c.locale.name().toStdString();
        QDialogButtonBox box(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
        EXPECT_EQ(box.button(QDialogButtonBox::Cancel)->text(), c.cancel) << c.locale.name().toStdString();
        // The translators are looked up as children of the application and taken out, so each
        // locale starts afresh; a French one left behind could still give "Annuler" where the
        // English case expects "Cancel". findChildren returns a list of its own, so deleting does
        // not disturb the loop.
        for (QTranslator* translator : app.findChildren<QTranslator*>()) {
            QCoreApplication::removeTranslator(translator);
            delete translator;
        }
    }
}
