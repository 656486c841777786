#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

#include "corlette/engine/dialog_templates.h"

namespace corlette::win32 {

/// What the window system needs beyond the shared template data: window styles and the icon resource
/// that static icon controls show.
struct TemplateFrame {
    DWORD style;
    DWORD extendedStyle;
    int iconResource;  ///< shown by StaticIcon controls
};

/// An extended dialog template (DLGTEMPLATEEX with its items) in memory, built from the shared template
/// data, in dialog units and with the font "MS Shell Dlg", 8 points. The bytes are DWORD-aligned, ready for
/// CreateDialogIndirectParamW and DialogBoxIndirectParamW.
class DialogTemplateBuffer {
public:
    DialogTemplateBuffer(const DialogTemplate& dialog, const TemplateFrame& frame);
    const DLGTEMPLATE* Get() const { return reinterpret_cast<const DLGTEMPLATE*>(m_words.data()); }
    /// The template as bytes (tests).
    size_t SizeInBytes() const { return m_size; }

private:
    void AppendWord(std::uint16_t word);
    void AppendDword(std::uint32_t dword);
    void AppendText(const char16_t* text);
    void AlignToDword();

    std::vector<DWORD> m_words;  // DWORD storage keeps the start aligned
    size_t m_size = 0;           // bytes used
};

/// Window style of one control of the shared template.
DWORD ControlStyle(const ControlTemplate& control);

}  // namespace corlette::win32
