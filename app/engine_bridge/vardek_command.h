// One call (or a few) into the engine, run by VardekThread in three steps:
// prepare gathers its data on the user-interface thread, execute calls the
// engine on the worker thread, and finished reports back on the
// user-interface thread. Commands take their views and values when they are
// built and never touch the model from execute.
//
// A submitted command belongs to the thread, which deletes it later (with
// deleteLater) once it is finished, discarded or refused: a caller may still
// connect to it right after submitting it.
#ifndef APP_ENGINE_BRIDGE_VARDEK_COMMAND_H
#define APP_ENGINE_BRIDGE_VARDEK_COMMAND_H

#include <QObject>
#include <QString>

class GmModel;
class QBrush;
class QImage;
class QPen;
class Shape;

class VardekCommand : public QObject {
    Q_OBJECT
public:
    // A result that means the engine can no longer be trusted; thrown by
    // checkResult from finished(). The thread then declares the library dead.
    // Running out of memory where the engine rolled its work back is not one:
    // the command is marked (ranOutOfMemory) and the engine goes on.
    struct Error {
        int code;
        QString text;
    };

    // `description` is the translated text shown while the command runs and written to the log.
    explicit VardekCommand(GmModel* model, const QString& description = QString());
    ~VardekCommand() override;

    // The document the command works on.
    GmModel* model() const { return model_; }

    virtual QString description() const;
    // The command's arguments for its log lines (a session handle, a region); empty by default.
    virtual QString parameterText() const;
    // User-interface thread: gathers the data; false skips execute (finished still runs).
    virtual bool prepare();
    // Worker thread: calls the engine and keeps the result in the command.
    virtual void execute() = 0;
    // User-interface thread: after execute, a failed prepare, or a discard by a dead library.
    virtual void finished();
    // User-interface thread: the command is thrown away unrun; finished() is not called.
    virtual void discarded();
    virtual bool isCancellable() const;
    // Whether submitting this command adds one to the thread's change count.
    virtual bool countsAsChange() const;
    // Whether the thread queries the engine's undo counts after finished().
    virtual bool refreshesUndoCount() const;
    // Whether the command runs on the user-interface thread when the system
    // gives it no worker thread: short work that frees what the engine holds
    // (a session, a status image, the engine itself), which must not stay
    // held for good. Any other command then waits (waitsForThread) or is
    // finished unrun.
    virtual bool runsHereWithoutThread() const { return false; }
    // Whether the command, when the system gives it no worker thread, waits
    // at the head of the queue and is tried again, rather than being
    // finished unrun: it sets the document up (the engine, the status
    // image, the session, the marks a project restores, a patch's
    // sub-session) or lays what the document already shows (a patch's
    // protection, a forced edge). Dropped, it would leave the engine out of
    // step with what the user sees and saves. While the thread is closed it
    // runs on the user-interface thread instead, so that closing never
    // waits for the system.
    virtual bool waitsForThread() const { return false; }

    // Set by submit in mode 1: immune to cancel and discard while the library lives.
    bool isNotCancellable() const { return notCancellable_; }
    // Whether a cancel may reach this command while the library lives.
    bool mayBeCancelled() const { return isCancellable() && !notCancellable_; }
    // The thread's change count just after it accepted this command (0 before).
    int changeCountAtSubmission() const { return changeCountAtSubmission_; }

    // Whether an allocation the command needed failed: the engine's result 3
    // (its work rolled back), or memory for the images the command builds.
    // The command was not done, the document is as it was, and the next
    // command may succeed once memory is freed; the thread tells it after
    // the finish step (commandOutOfMemory).
    bool ranOutOfMemory() const { return outOfMemory_; }

    // Turns the engine's fatal results into an Error: 8 "Out of memory" (the
    // engine failed while it undid), 5 "Vardek library fault". Result 3 marks
    // the command as having run out of memory. Every other code returns.
    void checkResult(int code);

protected:
    void setDescription(const QString& description) { description_ = description; }
    // An allocation the command needed failed (in any step but discarded).
    void noteOutOfMemory() { outOfMemory_ = true; }
    // Copies into `to` the mask `shape` draws with `pen` and `brush`, leaving
    // `to` as it is when the shape covers no workspace pixel. False, the
    // command marked as having run out of memory, when there is no memory
    // for the mask.
    bool copyMaskOf(Shape* shape, const QPen& pen, const QBrush& brush, QImage* to);
    // The same for the shape's area: filled, without an outline.
    bool copyAreaOf(Shape* shape, QImage* to);

private:
    friend class VardekThread;

    GmModel* model_;
    QString description_;
    bool notCancellable_ = false;
    int changeCountAtSubmission_ = 0;
    bool outOfMemory_ = false;
};

#endif
