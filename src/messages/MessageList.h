// The message viewer's rules without a window: the list of saved messages
// (".rtf" files) in a folder, newest day last, the message shown and the
// steps between messages, the parameter trailer of a saved message, the
// window title and delete hint texts, and which links may be opened.
#pragma once

#include <string>
#include <vector>

namespace quilo {

// One saved message: its file name, lower-cased, without folder, and the
// day number of its last-write time (local). The file is opened by its name
// as the system reports it, which may differ in letter case.
struct MessageEntry {
    std::string name;
    int day = 0;
    std::string fileName;
    bool operator==(const MessageEntry&) const = default;
};

// The hint of the delete button before a message is shown.
inline constexpr const char* kDeleteHintStart =
    "Delete this message file (will be sent to recycle bin).";
// What the viewer shows when there is no message.
inline constexpr const char* kNoMessagesText = "No Saved Messages Found.";
// The start of the bottom bar's text while a link is being opened.
inline constexpr const char* kOpeningPage = "Opening page: ";

// The ".rtf" files of a folder (empty: the current working directory),
// any letter case, whatever their attributes, in name order, unsorted by
// day. A folder that does not exist gives none.
std::vector<MessageEntry> ListMessageFiles(const std::string& folder);

// Orders entries by day with the viewer's exchange sort (a quicksort whose
// middle pivot and exchanges decide the order of entries of the same day;
// names are not compared).
void SortMessagesByDay(std::vector<MessageEntry>& entries);

// The first position whose name equals the file-name part of the name,
// lower-cased; -1 when none does.
int IndexOfMessage(const std::vector<MessageEntry>& entries, const std::string& name);

// Where a saved message's parameter trailer begins.
inline constexpr const char* kParameters = "|Parameters|";

// A saved message split at its parameter trailer ("|Parameters|" and
// comma-separated fields after it): the rich text before it and the title,
// the third field counting the piece from "|Parameters|" as the first.
struct SavedMessage {
    std::string text;
    std::string title;
};
SavedMessage SplitSavedMessage(const std::string& content);

// True when a viewer target names a message file (it contains ".rtf").
bool TargetNamesMessage(const std::string& target);
// The saved-message folder of a viewer target: a named message's folder
// part, otherwise the target itself.
std::string MessageFolderOf(const std::string& target);

// "Message %s, %s %s": the file's stem, the day in the short date format
// and the title.
std::string MessageWindowTitle(const std::string& path, int day, const std::string& title);
// "Delete this message file (%s.rtf will be recycled)." with the file's stem.
std::string DeleteHint(const std::string& path);

// The address to hand to the shell for a link clicked in a message: http,
// https and mailto links as they are, "www." links as http; empty for any
// other scheme and for links IsLinkSafeToOpen refuses (blanks, mail
// attachments), which the viewer refuses. The text area detects "www." links
// without a scheme, which the Windows shell opens as web pages; the desktop's
// handlers need a scheme, so the one the Windows shell assumes is added. A
// host that mixes scripts is handed on in its ASCII form (LinkWithAsciiHost).
std::string LinkToOpen(const std::string& url);

// The list of one viewer opening and the message it shows.
class MessageList {
public:
    // Lists the target's folder and picks the message to show first: the
    // named message, or the newest.
    void Open(const std::string& target);

    const std::string& Folder() const { return folder_; }
    const std::vector<MessageEntry>& Entries() const { return entries_; }
    int Count() const { return int(entries_.size()); }
    // Position of the message shown; -1 when none is (an empty list, or a
    // named message that is not in it).
    int Current() const { return current_; }
    bool HasMessage() const { return current_ >= 0 && current_ < Count(); }
    bool CanPrev() const { return current_ > 0; }
    bool CanNext() const { return current_ < Count() - 1; }
    // The shown message's path (folder and the name as the system reports
    // it); empty when none is shown.
    std::string CurrentPath() const;
    const MessageEntry* CurrentEntry() const { return HasMessage() ? &entries_[std::size_t(current_)] : nullptr; }

    // One step towards the newest or the oldest message, when there is one.
    void Next();
    void Prev();
    // Drops the shown message's entry (its file has left the folder); the
    // next newer one takes its place, or the new newest.
    void RemoveCurrent();

private:
    std::string folder_;
    std::vector<MessageEntry> entries_;
    int current_ = -1;
};

}  // namespace quilo
