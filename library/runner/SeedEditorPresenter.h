#pragma once
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class IModel;
class IRun;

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
    // Applies the text to the model and scores it.
    Outcome TestSeed(const QString& text);
    // Applies the text, then adds a neutral gene to every model of the run
    // and saves it. Not applied: "Create a viable seed before adding a
    // neutral gene."
    Outcome AddNeutralGene(const QString& text);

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
