#pragma once

class QCoreApplication;
class QLocale;

namespace platform {

/// Loads Qt's own texts (standard buttons, file dialogs) for `locale` from the system's Qt translations into
/// `app`, so that they follow the user's language as the system's own boxes do. Without a translation for the
/// locale Qt's English texts stay. Returns whether a translation was installed.
bool installQtTranslations(QCoreApplication& app, const QLocale& locale);

}  // namespace platform
