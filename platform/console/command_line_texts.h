/*
 * Holds the German and English wording, in that order, of what a tool says about a command line it
 * cannot read. ProblemText picks one sentence and fills %1, %2 and so on by position, so both
 * languages must give a number the same meaning, though they may place it differently.
 */
#pragma once

#include "platform/text/bilingual.h"

// What the command-line tools say when their command line cannot be read. Every one follows "TOOL: " and is
// followed by "; see TOOL [COMMAND] --help".
namespace platform::command_line_text {

inline constexpr Bilingual kUnknownOption{u"unbekannte Option %1", u"unknown option %1"};
inline constexpr Bilingual kUnexpectedArgument{u"unerwartetes Argument %1", u"unexpected argument %1"};
// %1 is the list of possible subcommands, joined with ", ".
inline constexpr Bilingual kCommandMissing{u"ein Befehl fehlt (%1)", u"a command is required (%1)"};
inline constexpr Bilingual kRequired{u"%1 fehlt", u"%1 is required"};
// %2 and %3 are the lower and upper bound, %4 the value given.
inline constexpr Bilingual kNumberRange{u"%1 nimmt eine Zahl von %2 bis %3, nicht %4",
                                        u"%1 takes a number from %2 to %3, not %4"};
inline constexpr Bilingual kNotANumber{u"%1 nimmt eine Zahl, nicht %2", u"%1 takes a number, not %2"};
// %2 is the list of choices, as in "de|en".
inline constexpr Bilingual kNotAChoice{u"%1 nimmt %2, nicht %3", u"%1 takes %2, not %3"};
inline constexpr Bilingual kValueInvalid{u"der Wert von %1 ist ungültig: %2", u"the value of %1 is not valid: %2"};
inline constexpr Bilingual kValueMissing{u"%1 braucht einen Wert", u"%1 needs a value"};
inline constexpr Bilingual kGivenTwice{u"%1 ist mehr als einmal angegeben", u"%1 is given more than once"};
inline constexpr Bilingual kExcludes{u"%1 und %2 schließen einander aus: nur eines angeben",
                                     u"%1 excludes %2: give only one of the two"};
inline constexpr Bilingual kRequires{u"%1 braucht %2", u"%1 needs %2"};
inline constexpr Bilingual kOther{u"die Befehlszeile ist ungültig: %1", u"the command line is not valid: %1"};
inline constexpr Bilingual kSeeHelp{u"; siehe %1 --help", u"; see %1 --help"};

}  // namespace platform::command_line_text
