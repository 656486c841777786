#pragma once

#include <QApplication>

namespace corlette {

/// The application object: names the application after its executable, runs the main dialog modally and
/// ends when the dialog has ended.
class CCorletteApp : public QApplication {
    Q_OBJECT
public:
    CCorletteApp(int& argc, char** argv);
    /// Runs the dialog; returns false, as the application ends with the dialog.
    bool InitInstance();
};

}  // namespace corlette
