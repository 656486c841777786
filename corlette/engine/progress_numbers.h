#pragma once

namespace corlette {

/// The progress bar's numbers as the common control keeps them: a range, a position inside it, and a step
/// that wraps to the lower end past the upper end. Every front end's bar follows these.
struct ProgressNumbers {
    int low = 0;
    int high = 100;
    int pos = 0;
    int step = 10;

    /// A new range; the position moves into it.
    void SetRange(int newLow, int newHigh);
    /// A position outside the range is taken as its nearer end.
    void SetPos(int newPos);
    void StepIt();
    bool operator==(const ProgressNumbers&) const = default;
};

}  // namespace corlette
