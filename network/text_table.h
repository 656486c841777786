#pragma once

#include <QString>
#include <QStringList>

namespace larkspan {

enum class Language { German, English };

inline constexpr int kTextCount = 35;

/// Entry `number` (0 to 34) of the text table of `language`; entries 28 and 29 and numbers out of range are
/// empty.
QString text(Language language, int number);

/// Texts of this program that the table does not hold (mended failures), in both languages.
enum class ExtraText {
    FileReadFailed,  ///< upload file could not be measured, held in memory or read; %s path, %s host, %d port
    DownloadTooLarge,  ///< configuration larger than the image limit; %d limit in bytes
    StopQuestion,      ///< Esc, the close box or Exit while a transfer runs
    ExchangeBusy,      ///< a command refused while the login runs
    TransferBusy,      ///< a command refused while a transfer runs
};
QString extraText(Language language, ExtraText which);

/// Fills the printf-style slots of a fixed table text (%s, %d, %ld, %%) with `args` in order. The arguments
/// are inserted as they are: a percent sign in a path or a host stays a percent sign.
QString fillText(const QString& templ, const QStringList& args);

inline constexpr const char* kWindowTitle = "Larkspan V1.12, 13.04.2017";
inline constexpr const char* kErrorTitle = "Error";
inline constexpr const char* kNotionTitle = "Notion";

}  // namespace larkspan
