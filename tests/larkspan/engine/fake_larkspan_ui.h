/*
 * Stands in for the program's window so that the exchange code can run without one. Questions are
 * answered from public fields, while boxes, captions and other calls are kept in lists or counted,
 * so a test sets the answers, runs a command and then reads what was recorded. The callbacks run
 * inside the calls, after any recording, which lets a test change an answer such as stop in the
 * middle of an exchange. Nothing is reset between commands; a test that runs several clears what
 * it wants to count afresh.
 */
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "larkspan/engine/larkspan_ui.h"

namespace larkspan::testing {

/// Records what the exchanges show and answers their questions from fields set by the test.
class FakeLarkspanUi : public LarkspanUi {
public:
    void showBox(BoxKind kind, const std::u16string& text) override { boxes.emplace_back(kind, text); }
    bool confirmUpload(const std::u16string& text) override
    {
        confirmations.push_back(text);
        if (onConfirm) {
            onConfirm();
        }
        return confirmAnswer;
    }
    // A field that was never set reads as empty, and the look-up adds that empty entry to the map.
    std::u16string fieldText(int id) override { return fields[id]; }
    void setFieldText(int id, const std::u16string& text) override { fields[id] = text; }
    void setCaption(int id, const std::u16string& text) override
    {
        captions[id].push_back(text);
        if (onCaption) {
            onCaption(id, text);
        }
    }
    std::optional<std::u16string> chooseUploadFile() override { return uploadFile; }
    std::optional<std::u16string> chooseDownloadFile() override { return downloadFile; }
    void pump(bool repaint) override
    {
        // A call counts in one of the two counters, not in both: pumps leaves out the calls that
        // asked for a repaint.
        repaint ? ++repaints : ++pumps;
        if (onPump) {
            onPump(repaint);
        }
    }
    void restart() override { ++restarts; }
    void settingsNotSaved() override { ++settingsNotSavedCalls; }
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

    std::u16string lastCaption(int id) { return captions[id].empty() ? std::u16string() : captions[id].back(); }

    std::vector<std::pair<BoxKind, std::u16string>> boxes;
    std::vector<std::u16string> confirmations;
    bool confirmAnswer = true;
    std::function<void()> onConfirm;
    std::function<void(int id, const std::u16string& text)> onCaption;
    /// Runs in every pump, as the window's events would: where a test answers a question of the user.
    std::function<void(bool repaint)> onPump;
    std::function<void(size_t bytesDone, size_t bytesTotal)> onProgress;
    bool stop = false;
    int stopQueries = 0;
    std::map<int, std::u16string> fields;
    std::map<int, std::vector<std::u16string>> captions;
    std::optional<std::u16string> uploadFile;
    std::optional<std::u16string> downloadFile;
    int pumps = 0;
    int repaints = 0;
    int restarts = 0;
    int settingsNotSavedCalls = 0;
};

}  // namespace larkspan::testing
