#pragma once

#include <QDialog>

namespace larkspan {

/// Dialog 401, "About Larkspan": the same in both languages.
class AboutDialog : public QDialog {
    Q_OBJECT
public:
    explicit AboutDialog(QWidget* parent = nullptr);

    /// Escape and the close box end the dialog with 2, OK with 1.
    void reject() override { done(2); }
};

}  // namespace larkspan
