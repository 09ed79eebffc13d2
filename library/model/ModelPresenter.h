#pragma once
#include "library/model/TreeDrawing.h"

#include <QString>
#include <QStringList>
#include <QVariantList>

#include <cstdint>
#include <memory>

class IRun;
class IModel;
class IRunPersist;

namespace codegen {
class CodeGenerator;
} // namespace codegen

namespace model {

// Events of the model panel, numbered as its host knows them.
namespace codeevent {
inline constexpr int kCodeChanged = 1;
inline constexpr int kShow = 2;
inline constexpr int kHide = 3;
inline constexpr int kLanguageChanged = 4;
inline constexpr int kBeforeParsing = 6; // the host locks the workbench
inline constexpr int kAfterParsing = 7;  // the host unlocks it
inline constexpr int kCurrentModelChanged = 8;
} // namespace codeevent

// Item data of the language list: the two views of the panel itself, then
// the generator's languages from kFirstGenerated on.
namespace codelanguage {
inline constexpr int kExpressionTree = 0, kKarva = 1, kFirstGenerated = 2;
} // namespace codelanguage

// The Karva forms (item data of the grammar list with "Karva").
namespace karvaform {
inline constexpr int kGenes = 0, kKExpressions = 1;
} // namespace karvaform

// Forms of the Karva text (IModel::CodeText).
namespace codetext {
inline constexpr long kGenes = 1, kKExpressions = 3;
} // namespace codetext

// What the panel shows.
enum class CodeView {
    kNone,
    kTree,
    kHtml,
    kText
};

struct ChoiceList {
    QStringList Items; // item data = position
    int Selected = -1;
    bool Enabled = true;
    bool Visible = true;
    QString SelectedText() const { return Selected >= 0 && Selected < Items.size() ? Items[Selected] : QString(); }
};

struct CheckChoice {
    bool Checked = false;
    bool Enabled = true;
};

// What the model panel's presenter needs of its widget.
class IModelView {
public:
    virtual ~IModelView() = default;
    virtual void Raise(int event, QVariantList& arguments) = 0;
    // The presenter's state changed: show it.
    virtual void StateChanged() = 0;
    virtual bool SetClipboardText(const QString& text) = 0;
    // The tree as drawn from the origin, as an image on the clipboard / in a
    // bitmap file. False (with the reason) when that failed.
    virtual bool CopyTreeImage() = 0;
    virtual bool SaveTreeImage(const QString& path, QString& error) = 0;
    // The save dialog: the chosen path, empty when cancelled.
    virtual QString AskSavePath(const QString& proposedName, const QString& folder) = 0;
    // The selection of the visible code view (empty when none) and the whole
    // text of the HTML view as it reads.
    virtual QString SelectedText() const = 0;
    virtual QString DocumentText() const = 0;
    virtual void PromptInfo(const QString& message) = 0;
    // Saves the run into its working file off the window's thread behind the
    // panel's wait form, which shows when the save takes a while; false when
    // its Cancel stopped the save (the file then holds what it held and the
    // run keeps its changes).
    virtual bool SaveRunBehindWait(IRunPersist& run, const QString& path) = 0;
};

// The model panel of a run window without its widgets: the current model
// as an expression tree, in Karva notation or as code of the generator's
// languages, with the choices stored in the run's "res_code" parameters.
class ModelPresenter {
public:
    explicit ModelPresenter(IModelView* view = nullptr);
    ~ModelPresenter();

    void SetView(IModelView* view) { m_view = view; }

    // --- Panel services -----------------------------------------------------
    // Binds the run and builds the lists; `language` is selected when the
    // generator offers it by that exact name.
    bool Init(const std::shared_ptr<IRun>& run, const QString& language);
    // Brings the panel forward on a view: "0" expression tree, "1" Karva
    // genes, a language name ("&" marks are dropped), or empty to keep the
    // current choice. The first call initialises the panel.
    void Restore(const std::shared_ptr<IRun>& run, QString& view);
    void Clear();
    void ProcessCommand(long id);
    // The panel was hidden: the run is released.
    void Hide();

    // --- The user's choices -------------------------------------------------
    void LanguageClicked(int position);
    void GrammarClicked(int position);
    void OutputTypeClicked(int position);
    void UseLabelsClicked(bool checked);
    void TextOnlyClicked(bool checked);
    // A zoom picked from the list, or typed and confirmed with Enter.
    void ZoomPicked(const QString& text);
    void ZoomEntered(const QString& text);
    void ModelSelectorChanged();
    // Copy of the shown view (the tree as an image, else text).
    bool SupportsCopy() const;
    QString CopyCaption() const;
    void Copy();
    // Save Code: the code as text, the tree as a bitmap. False when nothing
    // was written (cancel or failure; a failure is told to the user).
    bool SaveCode();
    QString Context() const;

    // --- What the widget shows ----------------------------------------------
    IRun* Run() const { return m_run.get(); }
    const std::shared_ptr<IRun>& RunObject() const { return m_run; }
    bool Initialized() const { return m_initialized; }
    bool SuspendEvents() const { return m_suspend > 0; }
    void SetSuspendEvents(bool value);
    const ChoiceList& Languages() const { return m_languages; }
    const ChoiceList& Grammars() const { return m_grammars; }
    const ChoiceList& OutputTypes() const { return m_outputTypes; }
    // The disabled "Genes" box shown in place of the grammar list.
    bool FakeVisible() const { return m_fakeVisible; }
    const CheckChoice& UseLabels() const { return m_useLabels; }
    const CheckChoice& TextOnly() const { return m_textOnly; }
    QString ZoomText() const { return m_zoomText; }
    bool ZoomEnabled() const { return m_zoomEnabled; }
    bool LanguageEnabled() const { return m_languageEnabled; }
    bool SaveEnabled() const { return m_saveEnabled; }
    QString SaveCaption() const { return m_saveCaption; }
    CodeView View() const { return m_viewKind; }
    QString Html() const { return m_html; }
    QString Text() const { return m_text; }
    long Zoom() const { return m_zoom; }
    const TreeDrawing& Tree() const { return m_tree; }
    TreeDrawing& Tree() { return m_tree; }
    // Shown in place of the tree when nothing could be drawn.
    QString TreeMessage() const { return m_treeMessage; }
    // The generated code of the current choices as plain text.
    QString GeneratedCodeText();
    // The Karva text of the current choice of form.
    QString KarvaText() const;

    // --- Rules ---------------------------------------------------------------
    // The zoom of a zoom-box text: its number without "%" (halves to even),
    // at most 500; 100 when it is not a number.
    static long GetZoom(const QString& text);
    // A typed zoom after Enter: "%" dropped, not a number or negative -> "100",
    // 0 -> "1".
    static QString ConfirmZoomEntry(const QString& text);
    // The path Save Code writes: the chosen one with "." + extension added
    // unless it already ends so (case counts) or the extension is empty.
    static QString SavePath(const QString& chosen, const QString& extension);
    // The page shown when a view cannot be built.
    static QString ErrorPage(long errorNumber);
    // What the panel shows when the save before a view was stopped.
    static QString StoppedPage();
    static QString WrapHtml(const QString& fragment);

    // Error number of a model that does not fit the run's function set.
    static constexpr long kModelMismatch = static_cast<long>(0x80040201);
    static constexpr long kMaxZoom = 500;

private:
    void InitLanguages(const QString& name);
    void InitializeTypes(const QString& name);
    bool IsModelKindFourOrMore() const;
    std::shared_ptr<IModel> CurrentModel() const;
    int SelectedLanguage() const;
    void UpdateControlStates();
    void UpdateOutputTypeState();
    void ShowCode();
    void ShowGeneratedCode();
    void DrawExpressionTree(long zoom);
    void CommitSettings();
    bool SaveSettings();
    void LoadSettings();
    void RunLanguageSteps();
    void Raise(int event, QVariantList arguments = {});
    void Changed();
    long Category() const;
    QString GrammarName() const;
    int OutputTypeCode() const;

    IModelView* m_view = nullptr;
    std::shared_ptr<IRun> m_run;
    std::unique_ptr<codegen::CodeGenerator> m_generator;
    TreeDrawing m_tree;
    ChoiceList m_languages;
    ChoiceList m_grammars;
    ChoiceList m_outputTypes;
    CheckChoice m_useLabels;
    CheckChoice m_textOnly;
    bool m_fakeVisible = false;
    QString m_zoomText = QStringLiteral("100%");
    bool m_zoomEnabled = false;
    bool m_languageEnabled = true;
    bool m_saveEnabled = false;
    QString m_saveCaption = QStringLiteral("Save Code");
    CodeView m_viewKind = CodeView::kNone;
    QString m_html;
    QString m_text;
    QString m_treeMessage;
    long m_zoom = 100;
    int m_karvaGrammarIndex = -1;
    int m_generatorGrammarIndex = -1;
    std::int32_t m_suspend = 0;
    bool m_initialized = false;
};

} // namespace model
