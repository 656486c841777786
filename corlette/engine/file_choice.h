#pragma once

#include <functional>
#include <string>

#include "corlette/engine/dialog_controls.h"

namespace corlette {

/// Which of the three file dialogs a filter is for.
enum class FileChoice { AutoLoad, Readout, Compare };

/// The common file dialog request of a file choice: the Windows filter string of the language and device row
/// ("ZEZ Software (*.sx) |*.sx|...||", with "PIC32" and "*.spic32" for row 0), its default extension ("sx" or
/// "spic32"), and open or save. The compare dialog is the row-0 one whatever the row.
FileDialogRequest FileDialogFor(FileChoice choice, bool english, int deviceRow);

/// Shortens `path` with "..." so that it fits `width` pixels as `textWidth` measures it; a path that fits
/// comes back unchanged. Directory names go first, from the one above the file's own directory towards the
/// root; then the file's own directory and then the file name are cut from their front:
///   C:\X\...\Z\f.sx,  C:\...\Z\f.sx,  C:\...Z\f.sx (end of Z),  C:\...\f.sx,  C:\...f.sx (end of f.sx).
/// The root part ("C:\", "\\" of a network path, "/" of a POSIX path) is kept. Paths with a backslash use
/// the backslash as separator, others "/". It always ends: for a width narrower than the shortest form it
/// returns the root part followed by "...".
std::u16string ShortenPathToFit(const std::u16string& path, int width,
                                const std::function<int(const std::u16string&)>& textWidth);

/// The same measured in control `labelId`'s font against that control's width.
std::u16string ShortenPathToFit(DialogControls& ui, int labelId, const std::u16string& path);

}  // namespace corlette
