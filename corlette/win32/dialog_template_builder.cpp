/*
 * Serialises a shared dialog description into the word stream that Windows parses as an extended
 * dialog template. The constructor does all the work: it writes the header and font, then one
 * record per control with the style from ControlStyle. Nothing in the stream is labelled, so the
 * order and width of the appends are the format. Every field ends up in AppendWord, the one place
 * that grows m_words and advances m_size, which therefore stays even.
 */
#include "corlette/win32/dialog_template_builder.h"

#include <cstring>

namespace corlette::win32 {

namespace {

// Predefined window classes of a dialog template, by ordinal.
constexpr std::uint16_t kButtonClass = 0x0080;
constexpr std::uint16_t kStaticClass = 0x0082;
constexpr std::uint16_t kComboBoxClass = 0x0085;
constexpr std::uint16_t kFontPoints = 8;
constexpr char16_t kFontName[] = u"MS Shell Dlg";

}  // namespace

DWORD ControlStyle(const ControlTemplate& control)
{
    DWORD style = WS_CHILD;
    switch (control.kind) {
    case ControlKind::ComboBox: style |= CBS_DROPDOWN | WS_VSCROLL | WS_TABSTOP; break;
    case ControlKind::StaticLeft: style |= SS_LEFT; break;
    case ControlKind::StaticCentre: style |= SS_CENTER; break;
    // SS_NOPREFIX shows an ampersand as it is; without it "A&B" would appear as "AB" with the B
    // underlined.
    case ControlKind::StaticLeftNoPrefix: style |= SS_LEFT | SS_NOPREFIX; break;
    case ControlKind::StaticIcon: style |= SS_ICON; break;
    case ControlKind::GroupBox: style |= BS_GROUPBOX; break;
    case ControlKind::PushButton: style |= BS_PUSHBUTTON | WS_TABSTOP; break;
    case ControlKind::DefaultPushButton: style |= BS_DEFPUSHBUTTON | WS_TABSTOP; break;
    case ControlKind::ProgressBar: style |= WS_BORDER; break;
    }
    if (control.visible) {
        style |= WS_VISIBLE;
    }
    if (!control.enabled) {
        style |= WS_DISABLED;
    }
    return style;
}

DialogTemplateBuffer::DialogTemplateBuffer(const DialogTemplate& dialog, const TemplateFrame& frame)
{
    // DLGTEMPLATEEX: version 1, signature 0xFFFF, help id, extended style, style, item count, rectangle,
    // menu (none: the dialog adds its menu itself), class (the dialog class), caption, font.
    AppendWord(1);
    AppendWord(0xFFFF);
    AppendDword(0);
    AppendDword(frame.extendedStyle);
    // DS_SETFONT announces the font fields after the caption; without the flag Windows would not
    // read them as a font.
    AppendDword(frame.style | DS_SETFONT);
    // Must equal the number of records the loop below writes, since Windows reads exactly this
    // many items.
    AppendWord(static_cast<std::uint16_t>(dialog.controls.size()));
    AppendWord(0);
    AppendWord(0);
    AppendWord(static_cast<std::uint16_t>(dialog.width));
    AppendWord(static_cast<std::uint16_t>(dialog.height));
    AppendWord(0);
    AppendWord(0);
    AppendText(dialog.caption);
    AppendWord(kFontPoints);
    AppendWord(FW_NORMAL);
    AppendWord(static_cast<std::uint16_t>(DEFAULT_CHARSET << 8));  // italic 0, then the character set
    AppendText(kFontName);

    for (const ControlTemplate& control : dialog.controls) {
        // DLGITEMTEMPLATEEX, each on a DWORD boundary.
        AlignToDword();
        AppendDword(0);
        AppendDword(0);
        AppendDword(ControlStyle(control));
        // Positions are signed 16-bit fields: -1 is stored as 0xFFFF and read back as -1.
        AppendWord(static_cast<std::uint16_t>(control.x));
        AppendWord(static_cast<std::uint16_t>(control.y));
        AppendWord(static_cast<std::uint16_t>(control.width));
        AppendWord(static_cast<std::uint16_t>(control.height));
        AppendDword(static_cast<std::uint32_t>(control.id));
        switch (control.kind) {
        case ControlKind::ComboBox:
            // 0xFFFF says that the next word is a class ordinal, not the first character of a
            // class name.
            AppendWord(0xFFFF);
            AppendWord(kComboBoxClass);
            break;
        case ControlKind::StaticLeft:
        case ControlKind::StaticCentre:
        case ControlKind::StaticLeftNoPrefix:
        case ControlKind::StaticIcon:
            AppendWord(0xFFFF);
            AppendWord(kStaticClass);
            break;
        case ControlKind::GroupBox:
        case ControlKind::PushButton:
        case ControlKind::DefaultPushButton:
            AppendWord(0xFFFF);
            AppendWord(kButtonClass);
            break;
        // This class has no ordinal, so its name is written out; it must be registered before the
        // dialog is created.
        case ControlKind::ProgressBar: AppendText(u"msctls_progress32"); break;
        }
        if (control.kind == ControlKind::StaticIcon) {
            // an icon static names its icon resource by ordinal
            AppendWord(0xFFFF);
            AppendWord(static_cast<std::uint16_t>(frame.iconResource));
        } else {
            AppendText(control.text);
        }
        AppendWord(0);  // no creation data
    }
}

void DialogTemplateBuffer::AppendWord(std::uint16_t word)
{
    // Sizes are even, so a multiple of 4 means the last DWORD is full or none exists. At size 4 a
    // zeroed DWORD is added and the word fills bytes 4-5; at size 6 the next word takes bytes 6-7
    // without growth.
    if (m_size % sizeof(DWORD) == 0) {
        m_words.push_back(0);
    }
    std::memcpy(reinterpret_cast<unsigned char*>(m_words.data()) + m_size, &word, sizeof word);
    m_size += sizeof word;
}

void DialogTemplateBuffer::AppendDword(std::uint32_t dword)
{
    // Low half first, as little-endian memory holds a DWORD: 0x12345678 goes out as 0x5678, then
    // 0x1234.
    AppendWord(static_cast<std::uint16_t>(dword & 0xFFFF));
    AppendWord(static_cast<std::uint16_t>(dword >> 16));
}

void DialogTemplateBuffer::AppendText(const char16_t* text)
{
    // The text must not be null. An empty one writes just the terminator, which the format reads
    // as no text.
    for (const char16_t* c = text; *c != u'\0'; ++c) {
        AppendWord(static_cast<std::uint16_t>(*c));
    }
    AppendWord(0);
}

void DialogTemplateBuffer::AlignToDword()
{
    // One word of padding is enough because the size is even. With the caption "Info" the header
    // ends at byte 72 and needs none; with "Inf" it ends at 70 and is padded to 72.
    if (m_size % sizeof(DWORD) != 0) {
        AppendWord(0);
    }
}

}  // namespace corlette::win32
