#pragma once

#include "platform/text/bilingual.h"

// Texts of corlette-cli's dry runs, resets, stream input, station log and counts.
namespace corlette::cli::text {

// %1: what the reading said.
inline constexpr platform::Bilingual kStreamUnreadable{u"Die Eingabe konnte nicht gelesen werden: %1",
                                                      u"The input could not be read: %1"};
// %1: seconds.
inline constexpr platform::Bilingual kStreamQuiet{u"Von der Eingabe kam %1 s lang nichts.",
                                                 u"Nothing came from the input for %1 s."};
// %1: the limit in MiB.
inline constexpr platform::Bilingual kStreamTooLarge{u"Die Eingabe ist größer als %1 MiB.",
                                                    u"The input is larger than %1 MiB."};
inline constexpr platform::Bilingual kStreamNotKept{u"Die Eingabe konnte nicht zwischengespeichert werden.",
                                                   u"The input could not be kept for the transfer."};
inline constexpr platform::Bilingual kDryRunNoWatch{u"--dry-run gilt nicht mit --watch.",
                                                   u"--dry-run does not go with --watch."};
inline constexpr platform::Bilingual kLogNeedsWatch{u"--log gilt nur mit --watch.",
                                                   u"--log applies only with --watch."};
// %1: the log's path.
inline constexpr platform::Bilingual kLogUnwritable{u"Das Protokoll %1 kann nicht geschrieben werden.",
                                                   u"The log %1 cannot be written."};
inline constexpr platform::Bilingual kDryRunCompatible{u"Probelauf: kompatibel, nichts geschrieben",
                                                      u"dry run: compatible, nothing written"};
inline constexpr platform::Bilingual kDryRunNoTest{u"Probelauf: nichts geschrieben",
                                                  u"dry run: nothing written"};
inline constexpr platform::Bilingual kResetSent{u"Reset gesendet: das Gerät startet seine Firmware",
                                               u"reset sent: the device starts its firmware"};
inline constexpr platform::Bilingual kResetUnanswered{
    u"kein Reset: das Gerät hat nicht mehr geantwortet", u"no reset: the device no longer answered"};
// What happened, in plain words, after the window's own text.
inline constexpr platform::Bilingual kStoppedAnswering{u"das Gerät antwortet nicht mehr (Zeitüberschreitung)",
                                                      u"the device stopped answering (time-out)"};
// %1: the numbers of the differing blocks; %2: how many.
inline constexpr platform::Bilingual kBlocksDiffer{u"abweichende Blöcke (%2): %1",
                                                  u"differing blocks (%2): %1"};
// %1 ok, %2 failed, %3 boards per hour.
inline constexpr platform::Bilingual kRunningCount{u"Platinen: %1 ok, %2 fehlgeschlagen, %3 pro Stunde",
                                                  u"boards: %1 ok, %2 failed, %3 per hour"};
// %1 ok, %2 failed, %3 boards per hour, %4 the time the station ran.
inline constexpr platform::Bilingual kStationSummary{
    u"Station beendet: %1 ok, %2 fehlgeschlagen, %3 pro Stunde in %4",
    u"station ended: %1 ok, %2 failed, %3 per hour in %4"};
// %1: the port; %2: percent; %3: bytes so far; %4: bytes in all.
inline constexpr platform::Bilingual kPipeProgress{u"%1: %2 %, %3 von %4 Bytes", u"%1: %2 %, %3 of %4 bytes"};
// %1: the port; %2: bytes so far.
inline constexpr platform::Bilingual kPipeProgressBytes{u"%1: %2 Bytes", u"%1: %2 bytes"};

}  // namespace corlette::cli::text
