#pragma once

#include <QString>
#include <functional>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "larkspan/engine/larkspan_ui.h"

namespace larkspan::testing {

/// Records what the exchanges show and answers their questions from fields set by the test.
class FakeLarkspanUi : public LarkspanUi {
public:
    void showBox(BoxKind kind, const QString& text) override { boxes.emplace_back(kind, text); }
    bool confirmUpload(const QString& text) override
    {
        confirmations.push_back(text);
        if (onConfirm) {
            onConfirm();
        }
        return confirmAnswer;
    }
    QString fieldText(int id) override { return fields[id]; }
    void setFieldText(int id, const QString& text) override { fields[id] = text; }
    void setCaption(int id, const QString& text) override
    {
        captions[id].push_back(text);
        if (onCaption) {
            onCaption(id, text);
        }
    }
    std::optional<QString> chooseUploadFile() override { return uploadFile; }
    std::optional<QString> chooseDownloadFile() override { return downloadFile; }
    void pump(bool repaint) override
    {
        repaint ? ++repaints : ++pumps;
        if (onPump) {
            onPump(repaint);
        }
    }
    void restart() override { ++restarts; }
    bool stopRequested() override
    {
        ++stopQueries;
        return stop;
    }

    void transferProgress(size_t bytesDone, size_t bytesTotal) override
    {
        if (onProgress) {
            onProgress(bytesDone, bytesTotal);
        }
    }

    QString lastCaption(int id) { return captions[id].empty() ? QString() : captions[id].back(); }

    std::vector<std::pair<BoxKind, QString>> boxes;
    std::vector<QString> confirmations;
    bool confirmAnswer = true;
    std::function<void()> onConfirm;
    std::function<void(int id, const QString& text)> onCaption;
    /// Runs in every pump, as the window's events would: where a test answers a question of the user.
    std::function<void(bool repaint)> onPump;
    std::function<void(size_t bytesDone, size_t bytesTotal)> onProgress;
    bool stop = false;
    int stopQueries = 0;
    std::map<int, QString> fields;
    std::map<int, std::vector<QString>> captions;
    std::optional<QString> uploadFile;
    std::optional<QString> downloadFile;
    int pumps = 0;
    int repaints = 0;
    int restarts = 0;
};

}  // namespace larkspan::testing
