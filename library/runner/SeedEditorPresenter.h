#pragma once
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class IModel;
class IRun;

namespace core {
class Model;
} // namespace core

namespace runner {

// What the seed editors show and do, without widgets. The editors work on
// a working copy of a run (the opener's): every change goes straight into
// it. `withConstants` is the editor for engine kinds other than 0, which
// also edits the random numerical constants of each gene.
class SeedEditorPresenter {
public:
    SeedEditorPresenter(IRun* run, bool withConstants);

    bool WithConstants() const { return m_withConstants; }
    IRun* Run() const { return m_run; }
    std::shared_ptr<IModel> Model() const;

    // The labels, as plain decimal text (the linking function by its label,
    // or by its name in the editor with constants).
    QString Genes() const;
    QString Head() const;
    QString LinkingFunction() const;
    QString ProgramSize() const;
    QString ConstantsPerGene() const;
    QString SeedText() const;

    // Room for one more gene: fewer than 65 genes and a chromosome of at
    // most 2048 positions with it.
    bool CanAddGene() const;
    // The resource key of the Add Neutral Gene caption (NAND and NOR link
    // several genes' outputs, so the caption speaks of genes).
    QString AddGeneCaptionKey() const;
    QString AddGeneCaption() const;

    struct Outcome {
        bool Ok = false;
        QString Message; // the message line: the fitness, or the error
        long ProgramSize = 0;
    };
    // Testing a seed goes in steps, so that the test, the long part, runs
    // off the window's thread and can be stopped with nothing changed.
    struct Trial {
        QString Text;
        bool Ok = false;
        QString Error; // why the text failed
        std::shared_ptr<core::Model> Program; // the scored copy of the model
    };
    // Reads the text and scores it on a copy of the current model, asking
    // goOn (may be empty) while the engine reads and tests the records.
    // Changes nothing: it may run on any thread while the run stays as it
    // is. Not Ok when the text failed or goOn said no.
    Trial TrySeed(const QString& text, const std::function<bool()>& goOn) const;
    // A passing trial made the current model's program: its message and
    // program size; a failing one: its error (nothing changes).
    Outcome TakeSeed(const Trial& trial);
    // Add Neutral Gene after its trial: the tried program made the
    // current model's, a neutral gene added to every model and the run's
    // size statistics following, then `save` writes the run (true once
    // written). A save that was stopped or failed (false or an exception)
    // puts the models and the settings back as they were, the current
    // model's outputs with them. A failing trial changes nothing and
    // answers "Create a viable seed ...". Stopped tells a false save.
    struct GeneOutcome : Outcome {
        bool Stopped = false;
    };
    GeneOutcome AddNeutralGene(const Trial& trial, const std::function<bool(IRun&)>& save);

    // The constants table.
    QStringList GeneEntries() const;
    // Rows 1.. of a gene: ("c0", value), ("c1", value), ...
    std::vector<std::pair<QString, QString>> GeneConstantRows(long gene) const;
    static bool ApproveConstantText(const QString& text);
    // Stores the text of row `row` (from 1) of the gene in the model; a text
    // that is empty or no number stores 0.
    void CommitConstant(long gene, long row, const QString& text);
    QString GeneConstantsText(long gene) const;
    QString AllConstantsText() const;
    // False with the message to show when the text is not a table of
    // constants the model takes.
    bool PasteAllConstants(const QString& text, long gene, QString& message);

    // The help query of the current labels, values percent-encoded.
    QString HelpQuery() const;

    static constexpr long kMaxGenes = 65;

private:
    IRun* m_run;
    bool m_withConstants;
};

} // namespace runner
