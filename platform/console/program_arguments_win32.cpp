/*
 * Splits the process's own wide command line and converts each argument to UTF-8. The parameters
 * go unused, since a narrow argv can lose characters outside the ANSI code page.
 */
#include <windows.h>

#include "platform/console/program_arguments.h"
#include "platform/text/text.h"

namespace platform {

std::vector<std::string> Utf8Arguments(int, char**)
{
    const wchar_t* line = GetCommandLineW();
    const std::wstring_view wide(line == nullptr ? L"" : line);
    std::vector<std::string> texts;
    for (const std::u16string& argument :
         SplitWindowsCommandLine(std::u16string(wide.begin(), wide.end()))) {
        texts.push_back(Utf16ToUtf8(argument));
    }
    return texts;
}

void UseUtf8Console()
{
    SetConsoleOutputCP(CP_UTF8);
}

}  // namespace platform
