// SPDX-License-Identifier: GPL-3.0-or-later
#include "actions/PairRemoval.h"

#include "pass/FileCompare.h"
#include "platform/Owners.h"
#include "platform/ReadOnlyFile.h"
#include "platform/Trash.h"

#include <chrono>
#include <optional>
#include <thread>
#include <tuple>

namespace dupsweep {

namespace {

using Step = FileSystem::RemovalStep;

PairRemovalResult Kept(std::string reason, bool stopRun = false) {
    return {false, std::move(reason), stopRun};
}

// One side of the pair: the folder reached, the name in it, the file opened.
struct PairSide {
    FolderPlace folder;
    std::string_view name;
    std::string_view path;
};

PairSide CopySide(const ListedDuplicate& listed) {
    return {listed.place.FolderOf(listed.path), listed.place.NameIn(listed.path), listed.path};
}

PairSide KeptSide(const ListedDuplicate& listed) {
    return {listed.retainedPlace.FolderOf(listed.retainedPath),
            listed.retainedPlace.NameIn(listed.retainedPath), listed.retainedPath};
}

// Why a file the search found could not be found again.
std::string NotFoundReason(const SystemError& error) {
    switch (error.kind) {
    case SystemError::Kind::NotFound:
        return "gone since the search";
    case SystemError::Kind::NotAllowed:
    case SystemError::Kind::Replaced:
        return "its folder or the file is no longer the one searched (" + error.text + ")";
    default:
        return "could not be checked: " + error.text;
    }
}

std::string KeptCopyReason(const PairSide& kept, const std::string& why) {
    return "the copy it duplicates " + why + ": " + std::string(kept.path);
}

bool LockWithin(ReadOnlyFile& file, std::chrono::milliseconds patience, SystemError& error) {
    const auto until = std::chrono::steady_clock::now() + patience;
    while (!file.TryLock(error)) {
        if (error.kind != SystemError::Kind::Busy || std::chrono::steady_clock::now() >= until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

std::string LockFailureReason(const SystemError& error) {
    switch (error.kind) {
    case SystemError::Kind::Unsupported:
        return "cannot lock on this file system";
    case SystemError::Kind::Busy:
        return "in use: another dupsweep run or program holds it locked";
    default:
        return "could not be locked: " + error.text;
    }
}

// Both locks, in the one order every process takes them, so that two runs
// never wait for each other in a circle.
std::optional<std::string> LockPair(ReadOnlyFile& copy, ReadOnlyFile& kept, FileSystem& fs,
                                    const PairSide& copySide) {
    if (auto fault = fs.BeforeRemovalStep(Step::Lock, copySide.folder.text, copySide.name))
        return LockFailureReason(*fault);
    const auto order = [](const ReadOnlyFile& f) {
        return std::tie(f.Stamp().device, f.Stamp().inode);
    };
    ReadOnlyFile* first = &copy;
    ReadOnlyFile* second = &kept;
    if (order(kept) < order(copy))
        std::swap(first, second);
    SystemError error;
    if (!LockWithin(*first, fs.LockPatience(), error) ||
        !LockWithin(*second, fs.LockPatience(), error))
        return LockFailureReason(error);
    return std::nullopt;
}

// With both locks held: each name still leads to its locked file, and each
// file is as the search found it.
std::optional<std::string> ChangedUnderLock(const ListedDuplicate& listed, ReadOnlyFile& copy,
                                            const FolderHandle& copyFolder,
                                            const PairSide& copySide, ReadOnlyFile& kept,
                                            const FolderHandle& keptFolder,
                                            const PairSide& keptSide) {
    SystemError error;
    if (!copy.Refresh(error))
        return "could not be checked: " + error.text;
    const auto copyNow = copyFolder.LookupFile(copySide.name, &error);
    if (!copyNow || !copyNow->SameFile(copy.Stamp()) || !(copy.Stamp() == listed.stamp))
        return std::string("changed since the search");
    if (!copy.Writable())
        return std::string("read-only");
    if (!kept.Refresh(error))
        return KeptCopyReason(keptSide, "cannot be checked") + ": " + error.text;
    const auto keptNow = keptFolder.LookupFile(keptSide.name, &error);
    if (!keptNow && error.kind == SystemError::Kind::NotFound)
        return KeptCopyReason(keptSide, "is gone");
    if (!keptNow || !keptNow->SameFile(kept.Stamp()) || !(kept.Stamp() == listed.retainedStamp))
        return KeptCopyReason(keptSide, "changed since the search");
    return std::nullopt;
}

std::optional<std::string> DifferUnderLock(ReadOnlyFile& copy, ReadOnlyFile& kept, FileSystem& fs,
                                           const PairSide& copySide, const PairSide& keptSide) {
    if (auto fault = fs.BeforeRemovalStep(Step::Compare, copySide.folder.text, copySide.name))
        return "could not be compared: " + fault->text;
    switch (CompareOpenFiles(copy, kept)) {
    case Comparison::Same:
        return std::nullopt;
    case Comparison::Different:
        return "changed since the search: its bytes differ from those of " +
               std::string(keptSide.path);
    case Comparison::Failed:
        break;
    }
    const SystemError& error = copy.Error() ? copy.Error() : kept.Error();
    return "could not be compared: " + error.text;
}

// The copy's name taken out of use: the copy is under `aside`, checked to be
// the locked file; or why not.
std::optional<PairRemovalResult> SetAsideChecked(ReadOnlyFile& copy, const FolderHandle& folder,
                                                 FileSystem& fs, const PairSide& copySide,
                                                 std::string& aside) {
    SystemError error;
    auto result = FolderHandle::Aside::Failed;
    if (auto fault = fs.BeforeRemovalStep(Step::SetAside, copySide.folder.text, copySide.name))
        error = *fault;
    else
        result = folder.SetAside(copySide.name, copy, aside, error);
    switch (result) {
    case FolderHandle::Aside::Done:
        return std::nullopt;
    case FolderHandle::Aside::Failed:
        return Kept("could not be removed: " + error.text);
    case FolderHandle::Aside::NotHeld:
    case FolderHandle::Aside::Stranded:
        return Kept("changed since the search: " + error.text, true);
    }
    return Kept("could not be removed: " + error.text);
}

// Back under its own name; where that name was taken meanwhile, the reason
// says where the copy is.
std::string PutBack(const FolderHandle& folder, const std::string& aside, const ReadOnlyFile& copy,
                    const PairSide& copySide, std::string reason) {
    SystemError back;
    if (!folder.Restore(aside, copySide.name, copy, back))
        reason += "; it is left as " + aside + " (" + back.text + ")";
    return reason;
}

// Out of the way, recorded, removed: a copy is never removed unrecorded, and
// whatever took its name at the last moment stays.
PairRemovalResult SetAsideRecordRemove(ReadOnlyFile& copy, const FolderHandle& folder,
                                       FileSystem& fs, const PairSide& copySide,
                                       const RemovalRecord& record) {
    std::string aside;
    if (auto failed = SetAsideChecked(copy, folder, fs, copySide, aside))
        return std::move(*failed);
    if (record && !record())
        return Kept(PutBack(folder, aside, copy, copySide,
                            "not removed: its removal could not be recorded"),
                    true);
    SystemError error;
    if (auto fault = fs.BeforeRemovalStep(Step::Remove, copySide.folder.text, copySide.name))
        error = *fault;
    else if (folder.RemoveSetAside(aside, copy, error))
        return {true, {}, false};
    return Kept(PutBack(folder, aside, copy, copySide, "could not be removed: " + error.text),
                true);
}

// Why the kept file cannot take the copy's place as a link: a link joins
// names on one file system only, and gives every name one owner, group
// and permissions.
std::optional<std::string> WhyNoLink(const ReadOnlyFile& copy, const ReadOnlyFile& kept) {
    if (copy.Stamp().device != kept.Stamp().device)
        return std::string("not linked: it lies on another file system than the copy it "
                           "duplicates");
    SystemError error;
    if (copy.SameAccessAs(kept, error))
        return std::nullopt;
    if (error)
        return "not linked: its owner and permissions could not be compared: " + error.text;
    return std::string("not linked: its owner, group or permissions differ from those of the "
                       "copy it duplicates, and a link would change who may do what");
}

// The kept file as our link left it, when the link changed nothing but its
// change time: later copies of it in the run are checked against that.
std::optional<FileStamp> KeptStampAfterLink(ReadOnlyFile& kept) {
    FileStamp before = kept.Stamp();
    SystemError error;
    if (!kept.Refresh(error))
        return std::nullopt;
    before.ctimeNs = kept.Stamp().ctimeNs;
    if (!(before == kept.Stamp()))
        return std::nullopt;
    return kept.Stamp();
}

// What takes the copy's place, made under a private name in its folder.
struct Replacement {
    RemovalAction action;
    std::string_view noun; // what it is called when it is left behind
    std::string made;      // its private name
    FileStamp file;        // what that name leads to

    std::string NotDone(const std::string& why) const {
        return "not " + std::string(ActionDone(action)) + ": " + why;
    }
    // Why the copy stays, and where the replacement is if it could not go.
    std::string Dropped(const FolderHandle& folder, std::string reason) const {
        SystemError left;
        if (!folder.RemoveMade(made, file, left))
            reason += "; its " + std::string(noun) + " is left as " + made + " (" + left.text + ")";
        return reason;
    }
};

// With the replacement made: the copy set aside and checked, recorded, the
// replacement given the copy's name (never replacing one), and only then
// the copy removed. Whatever fails on the way leaves the copy under its
// name, or, when someone took that name meanwhile, under its private one,
// said so; the replacement goes.
PairRemovalResult TakeThePlace(ReadOnlyFile& copy, const FolderHandle& folder, FileSystem& fs,
                               const PairSide& copySide, const RemovalRecord& record,
                               const Replacement& replacement) {
    std::string aside;
    if (auto failed = SetAsideChecked(copy, folder, fs, copySide, aside)) {
        failed->reason = replacement.Dropped(folder, std::move(failed->reason));
        return std::move(*failed);
    }
    if (record && !record())
        return Kept(
            replacement.Dropped(folder, PutBack(folder, aside, copy, copySide,
                                                replacement.NotDone("its replacement could not be "
                                                                    "recorded"))),
            true);
    SystemError error;
    if (auto fault = fs.BeforeRemovalStep(Step::Remove, copySide.folder.text, copySide.name))
        error = *fault;
    else if (folder.PutBack(replacement.made, copySide.name, error)) {
        if (folder.RemoveSetAside(aside, copy, error))
            return {true, {}, false};
        // Its name is the replacement's now; its own file stays beside it.
        return Kept(std::string(ActionDone(replacement.action)) + ", but its old file is left as " +
                        aside + " (" + error.text + ")",
                    true);
    }
    return Kept(replacement.Dropped(folder, PutBack(folder, aside, copy, copySide,
                                                    replacement.NotDone(error.text))),
                true);
}

// Where a link cannot be made aside (FolderHandle::LinksMadeAside): the
// copy set aside and checked, recorded, a new link made under its name
// (never over one), and only then the copy removed. When the link cannot
// be made the copy goes back; when someone took its name meanwhile, it
// stays under its private one, said so.
PairRemovalResult LinkUnderItsName(ReadOnlyFile& copy, ReadOnlyFile& kept,
                                   const FolderHandle& folder, FileSystem& fs,
                                   const PairSide& copySide, const RemovalRecord& record) {
    std::string aside;
    if (auto failed = SetAsideChecked(copy, folder, fs, copySide, aside))
        return std::move(*failed);
    if (record && !record())
        return Kept(PutBack(folder, aside, copy, copySide,
                            "not linked: its replacement could not be recorded"),
                    true);
    SystemError error;
    if (auto fault = fs.BeforeRemovalStep(Step::Remove, copySide.folder.text, copySide.name))
        error = *fault;
    else if (folder.LinkAt(kept, copySide.name, error)) {
        if (folder.RemoveSetAside(aside, copy, error))
            return {true, {}, false};
        return Kept("linked, but its old file is left as " + aside + " (" + error.text + ")", true);
    }
    return Kept(PutBack(folder, aside, copy, copySide, "not linked: " + error.text), true);
}

// Why the kept file is no longer as compared, once a link to it was made,
// which moved its change time and nothing else. A program that ignores the
// lock could have written it since the compare.
std::optional<std::string> KeptChangedBesideTheLink(ReadOnlyFile& kept, FileStamp compared,
                                                    const PairSide& keptSide) {
    SystemError error;
    if (!kept.Refresh(error))
        return KeptCopyReason(keptSide, "cannot be checked") + ": " + error.text;
    compared.ctimeNs = kept.Stamp().ctimeNs;
    if (!(kept.Stamp() == compared))
        return KeptCopyReason(keptSide, "changed since the last compare");
    return std::nullopt;
}

// The copy's place taken by a new link to the kept file.
PairRemovalResult LinkInPlace(ReadOnlyFile& copy, ReadOnlyFile& kept, const FolderHandle& folder,
                              FileSystem& fs, const PairSide& copySide, const PairSide& keptSide,
                              const RemovalRecord& record) {
    Replacement link{RemovalAction::HardLink, "new link", {}, kept.Stamp()};
    if (auto fault = fs.BeforeRemovalStep(Step::Replace, copySide.folder.text, copySide.name))
        return Kept(link.NotDone(fault->text));
    PairRemovalResult result;
    SystemError error;
    const FileStamp compared = kept.Stamp();
    if (!FolderHandle::LinksMadeAside())
        result = LinkUnderItsName(copy, kept, folder, fs, copySide, record);
    else if (!folder.LinkAside(kept, link.made, error))
        return Kept(link.NotDone(error.text));
    else if (auto changed = KeptChangedBesideTheLink(kept, compared, keptSide))
        return Kept(link.Dropped(folder, link.NotDone(*changed)));
    else
        result = TakeThePlace(copy, folder, fs, copySide, record, link);
    if (result.removed)
        result.keptStampNow = KeptStampAfterLink(kept);
    return result;
}

// Why the kept file is no longer as it was compared.
std::optional<std::string> KeptChangedSince(ReadOnlyFile& kept, const FileStamp& compared,
                                            const PairSide& keptSide) {
    SystemError error;
    if (!kept.Refresh(error))
        return KeptCopyReason(keptSide, "cannot be checked") + ": " + error.text;
    if (!(kept.Stamp() == compared))
        return KeptCopyReason(keptSide, "changed since the last compare");
    return std::nullopt;
}

// The copy's place taken by a clone of the kept file: its own file, with
// the copy's owner, permissions and times, sharing the kept file's blocks.
// The kept file must be as compared until the clone is made: a write that
// came between the two would be in the clone.
PairRemovalResult CloneInPlace(ReadOnlyFile& copy, ReadOnlyFile& kept, const FolderHandle& folder,
                               FileSystem& fs, const PairSide& copySide, const PairSide& keptSide,
                               const RemovalRecord& record) {
    Replacement clone{RemovalAction::Reflink, "clone", {}, {}};
    if (auto fault = fs.BeforeRemovalStep(Step::Replace, copySide.folder.text, copySide.name))
        return Kept(clone.NotDone(fault->text));
    const FileStamp compared = kept.Stamp();
    SystemError error;
    if (!folder.CloneAside(kept, copy, clone.made, clone.file, error))
        return Kept(clone.NotDone(error.text));
    if (auto changed = KeptChangedSince(kept, compared, keptSide))
        return Kept(clone.Dropped(folder, clone.NotDone(*changed)));
    return TakeThePlace(copy, folder, fs, copySide, record, clone);
}

// Why the copy cannot go to the trash: the trash is the running user's,
// and a run by root must not move users' files into root's.
std::optional<std::string> WhyNoTrash(const ReadOnlyFile& copy) {
    const auto user = RunningUser();
    if (user && copy.Stamp().owner != *user)
        return std::string("not trashed: it belongs to another user than the one running");
    return std::nullopt;
}

// The copy set aside and checked, recorded, and moved into the trash with
// its info file; a move that fails puts it back under its name.
PairRemovalResult TrashInPlace(ReadOnlyFile& copy, const FolderHandle& folder, FileSystem& fs,
                               const PairSide& copySide, const Trash& trash,
                               const RemovalRecord& record) {
    std::string aside;
    if (auto failed = SetAsideChecked(copy, folder, fs, copySide, aside))
        return std::move(*failed);
    if (record && !record())
        return Kept(PutBack(folder, aside, copy, copySide,
                            "not trashed: its move to the trash could not be recorded"),
                    true);
    SystemError error;
    if (auto fault = fs.BeforeRemovalStep(Step::Remove, copySide.folder.text, copySide.name))
        error = *fault;
    else if (trash.Take(folder, aside, copy, std::string(copySide.path), error))
        return {true, {}, false};
    SystemError back;
    if (folder.Restore(aside, copySide.name, copy, back))
        return Kept("not trashed: " + error.text);
    return Kept("not trashed: " + error.text + "; it is left as " + aside + " (" + back.text + ")",
                true);
}

} // namespace

PairRemovalResult RemoveCopyUnderLock(const ListedDuplicate& listed, FileSystem& fs,
                                      PairWalkers& walkers, const RemovalRecord& record,
                                      RemovalAction action) {
    const PairSide copySide = CopySide(listed);
    const PairSide keptSide = KeptSide(listed);
    // Each folder stays open until its walker is asked for another place.
    SystemError error;
    const FolderHandle* copyFolder = walkers.copies.Reach(copySide.folder, error);
    if (!copyFolder)
        return Kept(NotFoundReason(error));
    ReadOnlyFile copy;
    if (!copy.OpenToRemove(*copyFolder, copySide.name))
        return Kept(NotFoundReason(copy.Error()));
    if (!(copy.Stamp() == listed.stamp))
        return Kept("changed since the search");
    const FolderHandle* keptFolder = walkers.kept.Reach(keptSide.folder, error);
    if (!keptFolder)
        return Kept(KeptCopyReason(keptSide, "cannot be checked") + ": " + NotFoundReason(error));
    ReadOnlyFile kept;
    if (!fs.OpenFile(*keptFolder, keptSide.name, kept)) {
        return Kept(kept.Error().kind == SystemError::Kind::NotFound
                        ? KeptCopyReason(keptSide, "is gone")
                        : KeptCopyReason(keptSide, "cannot be checked") + ": " +
                              NotFoundReason(kept.Error()));
    }
    if (!(kept.Stamp() == listed.retainedStamp))
        return Kept(KeptCopyReason(keptSide, "changed since the search"));
    if (copy.Stamp().SameFile(kept.Stamp()))
        return Kept("it is the same file as the copy it duplicates: " + listed.retainedPath);
    if (!copy.Writable())
        return Kept("read-only");
    if (action == RemovalAction::HardLink)
        if (auto reason = WhyNoLink(copy, kept))
            return Kept(std::move(*reason));
    std::optional<Trash> trash;
    if (action == RemovalAction::Trash) {
        if (auto reason = WhyNoTrash(copy))
            return Kept(std::move(*reason));
        trash = Trash::For(*copyFolder, error);
        if (!trash)
            return Kept("not trashed: no trash to take it: " + error.text);
    }

    if (auto reason = LockPair(copy, kept, fs, copySide))
        return Kept(std::move(*reason));
    if (auto reason =
            ChangedUnderLock(listed, copy, *copyFolder, copySide, kept, *keptFolder, keptSide))
        return Kept(std::move(*reason));
    if (auto reason = DifferUnderLock(copy, kept, fs, copySide, keptSide))
        return Kept(std::move(*reason));
    if (action == RemovalAction::HardLink)
        return LinkInPlace(copy, kept, *copyFolder, fs, copySide, keptSide, record);
    if (action == RemovalAction::Reflink)
        return CloneInPlace(copy, kept, *copyFolder, fs, copySide, keptSide, record);
    if (trash)
        return TrashInPlace(copy, *copyFolder, fs, copySide, *trash, record);
    return SetAsideRecordRemove(copy, *copyFolder, fs, copySide, record);
}

} // namespace dupsweep
