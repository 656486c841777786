#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

#include "larkspan/engine/text_table.h"
#include "platform/text/text.h"
#include "platform/text/bilingual.h"

// The texts of larkspan-cli's dry runs, shards, merged reports, open-file limit and trace.
namespace larkspan::cli::run_text {

inline constexpr platform::Bilingual kShardForm{
    u"--shard %1: erwartet K/N mit 1 ≤ K ≤ N, etwa 2/4", u"--shard %1: expected K/N with 1 <= K <= N, such as 2/4"};
inline constexpr platform::Bilingual kShardEmpty{
    u"--shard %1: dieser Teil der Geräteliste ist leer (%2 Geräte)",
    u"--shard %1: this part of the inventory is empty (%2 devices)"};
inline constexpr platform::Bilingual kLoggedIn{u"angemeldet (Probelauf)", u"logged in (dry run)"};
inline constexpr platform::Bilingual kFileLimitLowered{
    u"nur %1 Dateien dürfen offen sein: %2 Geräte zugleich statt %3",
    u"only %1 files may be open: %2 devices at once instead of %3"};
inline constexpr platform::Bilingual kFileLimitTooLow{
    u"nur %1 Dateien dürfen offen sein, zu wenige für ein Gerät; bitte das Limit erhöhen (ulimit -n)",
    u"only %1 files may be open, too few for one device; raise the limit (ulimit -n)"};
inline constexpr platform::Bilingual kMergeUnreadable{u"%1: kein lesbarer Bericht von larkspan-cli",
                                                      u"%1: not a readable larkspan-cli report"};
inline constexpr platform::Bilingual kMergeMismatch{
    u"%1: ein anderer Lauf (%2 unterscheidet sich vom ersten Bericht)",
    u"%1: a different run (its %2 differs from the first report's)"};
inline constexpr platform::Bilingual kMergeTwice{u"%1: das Gerät %2 steht schon in einem anderen Bericht",
                                                 u"%1: the device %2 is already in another report"};
inline constexpr platform::Bilingual kMergeWriteFailed{u"%1 konnte nicht geschrieben werden",
                                                       u"%1 could not be written"};
inline constexpr platform::Bilingual kMerged{u"%1 Berichte mit %2 Geräten vereint: %3 ok, %4 fehlgeschlagen",
                                             u"%1 reports with %2 devices joined: %3 ok, %4 failed"};

inline constexpr platform::Bilingual kStoppedAnswering{u"das Gerät antwortete nicht mehr",
                                                       u"the device stopped answering"};
inline constexpr platform::Bilingual kClosedMidTransfer{u"das Gerät schloss die Verbindung mitten in der Übertragung",
                                                        u"the device closed the connection in the middle of the transfer"};

inline platform::Language platformLanguage(Language language)
{
    return language == Language::German ? platform::Language::German : platform::Language::English;
}

inline std::u16string say(const platform::Bilingual& text, Language language,
                          std::initializer_list<std::u16string_view> args = {})
{
    return platform::FormatText(text.In(platformLanguage(language)), args);
}

}  // namespace larkspan::cli::run_text
