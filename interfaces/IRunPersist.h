#pragma once
#include <QString>

#include <functional>
#include <memory>
#include <vector>

// The slow part of a save (the write into the run's working file and its
// sync to the disk), away from the thread that owns the run. See
// IRunPersist::BeginSave.
class IRunSaveWrite {
public:
    virtual ~IRunSaveWrite() = default;
    // Writes what the save took, once, on any thread. Never raises: a
    // failure is kept for Finish.
    virtual void Write() = 0;
    // Write, asking goOn (on the writing thread) as it goes: a "no" undoes
    // what was written, and Finish then raises MrvnError 18 (a stop)
    // with the file as it was. A write that cannot stop just writes.
    virtual void WriteUnlessStopped(const std::function<bool()>& goOn)
    {
        (void)goOn;
        Write();
    }
    // WriteUnlessStopped, telling share (on the writing thread) the share of
    // the write done as it goes, from 0 to 1. A write that cannot tell it
    // just writes.
    virtual void WriteTellingShare(const std::function<bool()>& goOn, const std::function<void(double)>& share)
    {
        (void)share;
        WriteUnlessStopped(goOn);
    }
    // On the run's own thread once Write has returned: the run counts as
    // saved. Raises what the write failed with, as Save would; the file then
    // holds what it held before the save.
    virtual void Finish() = 0;
};

// Reading and writing a run. Failures raise MrvnError.
//
// Save kinds are passed through by callers: 0 document save, 1 function-set
// change, 2 history edits, 6 before scoring or a conversion, 7 before the
// engine starts, 8 after the engine, 9 current-model change. Every kind
// writes the whole run into `path`; saving to the run's own working file
// keeps the run attached to it.
class IRunPersist {
public:
    virtual ~IRunPersist() = default;
    virtual bool Save(const QString& path, long kind) = 0;
    // Loads the run from a working file that it then keeps open. Raises when
    // the file is not a readable run file of the current version.
    virtual void Load(const QString& path, bool keepOpen, bool& success) = 0;
    // A save into the run's own working file in parts: what is to be
    // written is taken now, the returned write may run on another thread,
    // and until it has ended every use of the working file through the run
    // waits for it. Nothing when the save is quick or cannot be split (Save
    // is then called as usual).
    virtual std::unique_ptr<IRunSaveWrite> BeginSave(long kind)
    {
        (void)kind;
        return nullptr;
    }
    // BeginSave for a caller that keeps the models' outputs as they are
    // until the write has ended (the run locked meanwhile): the outputs the
    // write puts into the file are read from the models by the write itself,
    // on its thread, instead of being copied now (a million values a model
    // on a large run).
    virtual std::unique_ptr<IRunSaveWrite> BeginSaveReadingOutputsLater(long kind) { return BeginSave(kind); }
    // Copies of models' outputs made on another thread (a million values a
    // model on a large run), for the next save to write in place of copying
    // the models' own on the calling thread. A copy that no longer matches
    // its model's outputs is not used; the next save drops those it did not use.
    virtual void OfferOutputsToWrite(std::vector<std::vector<double>> outputs) { (void)outputs; }
    // A change of the data tables of the working file (through another
    // connection or the run's own) that leaves the models' rows as they
    // are, between the two calls: the next save then leaves the models'
    // outputs the file held before it where they still match, instead of
    // writing them all again (a million values a model on a large run).
    // Only when the run had written the file last as the change began; a
    // save or a reading of the models between the two forgets it.
    virtual void BeginDataTablesChange() {}
    virtual void EndDataTablesChange() {}
};
