/*
 * Maps PasswordError values to fixed English phrases; they are string literals, so the caller must
 * not free them.
 */
#include "platform/console.h"

namespace platform {

const char* ToString(PasswordError error)
{
    switch (error) {
    case PasswordError::None:
        return "no error";
    case PasswordError::NotATerminal:
        return "standard input is not a terminal";
    case PasswordError::EndOfInput:
        return "the input ended";
    case PasswordError::Interrupted:
        return "interrupted";
    case PasswordError::TooLong:
        return "the password is too long";
    case PasswordError::ReadFailed:
        return "the input could not be read";
    }
    // Reached only with a value outside the enumerators; without a default label, compilers can
    // warn when a new one is unhandled.
    return "input error";
}

}  // namespace platform
