// Messages from the maker: the alert records of the versions data, the
// choice of the message to offer, its download, and the message log in the
// shared settings file "MBCommon.ini" of the maker's programs.
//
// The alert section is "[name=folder]" followed by records separated by ";";
// a record is id=start,days,title,RequireAll,RequireNone,RequireOne. Records
// are numbered from 0. The message log is section "messagelog" with one key
// per record id and the value "<day number>,1,<title>".
//
// The operations come in two forms: on the texts they need (tested on their
// own), and on the versions service TmbVers, whose fields they read and set.
#pragma once

#include <cstdint>
#include <string>

namespace quilo {

class IniFile;
class TmbVers;
class tAbstractWebAccess;

inline constexpr const char* kMessageLogSection = "messagelog";

// ---- on the alert section text ----------------------------------------------

// Records in the section: the first "]" and every ";" after it that are
// followed, anywhere later, by an "=". No "]": no records.
int CountAlertRecords(const std::string& alerts);
// The cached count: counted while cachedCount is 0 or less, then kept.
int AlertCount(const std::string& alerts, std::int32_t& cachedCount);
// Record index (from 0); empty when there is no such record.
std::string GetAlertRecord(const std::string& alerts, int index);
// The section's folder followed by "/"; empty for none or a folder of one
// character.
std::string AlertFolder(const std::string& alerts);
// AlertFolder + id + ".dat"; empty when the record has no "=" or its id is
// not a plain file name.
std::string AlertFileName(const std::string& alerts, int index);
// An id names a file inside the alert folder and on the maker's site: not
// empty, not "." or "..", and made only of the characters the publishing
// tool allows (letters A-Z and a-z, digits, ".", "_" and "-"), so it holds
// no path separator, blank, URL delimiter or character a URL must escape.
bool IsSafeAlertId(const std::string& id);

// Whether the message log marks the record handled: its id is a key of
// "messagelog" whose value is not empty and whose second comma field (the
// only field of a value without commas) begins with "0" or "1". Logs
// "AlertHandled: <id> T|F".
bool AlertHandled(const IniFile& log, const std::string& record);
// The first record, in section order, that the log does not mark handled
// and that is meant for this installation (AlertEligible); -1 for none.
// Records whose id is not a plain file name are never chosen.
int FirstAvailableAlert(const std::string& alerts, std::int32_t& cachedCount,
                        const std::string& sharedIni);
// Title (third field after the "=", unquoted) and id of a record; empty for
// an index below 0.
std::string AlertTitle(const std::string& alerts, int index);
std::string AlertId(const std::string& alerts, int index);
// The parameter trailer a saved message carries so the message viewer can
// show the record's title: "|Parameters|" followed by the record's start,
// days and title, comma-separated (the title in double quotes when it holds
// a comma). Empty for an index below 0.
std::string SavedMessageTrailer(const std::string& alerts, int index);
// Writes the record's log entry "<today>,1,<title>" into the message log
// file. False when there is no record or the file could not be written (no
// shared folder, a folder in the file's place); the file is then unchanged
// and the message is offered again next time.
bool MarkAlertHandled(const std::string& alerts, int index, const std::string& sharedIni);
// Downloads the record's message file (host/ + AlertFileName + suffix) and
// unpacks it (MessageContainer.h). Empty for no record, no file, a failed
// download or a file that is no container; a broken zlib payload raises
// DecompressionError ("Error").
std::string GetAlertMessage(tAbstractWebAccess& web, const std::string& host,
                            const std::string& alerts, int index, const std::string& urlSuffix);

// ---- on the versions service ------------------------------------------------

int AlertCount(TmbVers& vers);
std::string GetAlertRecord(const TmbVers& vers, int index);
std::string AlertFolder(const TmbVers& vers);
std::string AlertFileName(const TmbVers& vers, int index);
// Selects the record to offer into FAlertIndex; true when there is one.
bool AlertAvailable(TmbVers& vers);
// Of the selected record (FAlertIndex); empty when none is selected.
std::string AlertTitle(const TmbVers& vers);
std::string AlertId(const TmbVers& vers);
std::string SavedMessageTrailer(const TmbVers& vers);
bool MarkAlertHandled(const TmbVers& vers);
std::string GetAlertMessage(TmbVers& vers);

}  // namespace quilo
