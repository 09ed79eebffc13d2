#pragma once
#include "interfaces/IClipboard.h"
#include "interfaces/IConstructor.h"
#include "interfaces/IContextHelp.h"
#include "interfaces/IDisposable.h"
#include "interfaces/IPanel.h"
#include "interfaces/IPrintable.h"
#include "library/model/ModelPresenter.h"

#include <QImage>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QMenu;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QTextBrowser;

namespace chartsui {
class ModelSelector;
} // namespace chartsui
namespace controls {
class CodeEdit;
} // namespace controls

namespace model {

// The surface the expression trees are painted on, at the size of the
// drawing; it scrolls inside the panel's tree view.
class TreeCanvas final : public QWidget {
    Q_OBJECT
public:
    TreeCanvas(const ModelPresenter& presenter, QWidget* parent);
    // Sizes the surface to the drawing and repaints.
    void Refresh();
    // The drawing from its origin as a picture (white background).
    QImage Picture() const;
    // Twips per pixel of the drawing.
    static constexpr int kTwipsPerPixel = 15;

signals:
    void RightClicked(const QPoint& globalPosition);

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void Paint(QPainter& painter) const;
    QFont TreeFont() const;

    const ModelPresenter& m_presenter;
};

// The Model panel of a run window: the current model as code in the code
// generator's languages, in Karva notation or as expression trees. The
// driver is ModelPresenter; this widget shows what it holds and hands it the
// user's choices.
class ctlCode final : public QWidget,
                      public IPanel,
                      public IConstructor,
                      public IClipboard,
                      public IPrintable,
                      public IContextHelp,
                      public IDisposable,
                      public IModelView {
    Q_OBJECT
public:
    explicit ctlCode(QWidget* parent = nullptr);
    ~ctlCode() override;

    ModelPresenter& Presenter() { return *m_presenter; }
    // The control of a name ("cmbLang", "txtCode", "wbCode", "ctlTree", ...).
    QWidget* Control(const QString& name) const;
    TreeCanvas* Tree() const { return m_canvas; }
    QMenu* TreeMenu() const { return m_treeMenu; }
    // Where Save Code writes; the default asks with the Save As dialog.
    std::function<QString(const QString& proposed, const QString& folder)> AskSavePathHook;

    // IPanel
    bool ModelRequired() const override { return true; }
    QString FeatureName() const override { return QStringLiteral("Model"); }
    bool SuspendEvents() const override { return m_presenter->SuspendEvents(); }
    void SetSuspendEvents(bool value) override { m_presenter->SetSuspendEvents(value); }
    void Clear() override;
    void Restore(IRunParameters* parameters, const std::shared_ptr<IRun>& run, QString& status) override;
    void ProcessCommand(PanelSender sender, long id, QString& value) override;
    // IConstructor: the run and the language name.
    bool Init(QVariantList& arguments) override;
    // IClipboard
    void Cut() override {}
    void Copy() override { m_presenter->Copy(); }
    void Paste() override {}
    bool Supports(long operation) override;
    QString GetCaption(long operation) override;
    // IPrintable
    bool CanPrint() const override;
    QString PrintCaption() const override { return QStringLiteral("&Print"); }
    void PrintContents(QPrinter* printer) override;
    // IContextHelp
    QString Context() const override { return m_presenter->Context(); }
    // IDisposable
    void Dispose(bool isDisposing) override;

    // IModelView
    void Raise(int event, QVariantList& arguments) override;
    void StateChanged() override;
    bool SetClipboardText(const QString& text) override;
    bool CopyTreeImage() override;
    bool SaveTreeImage(const QString& path, QString& error) override;
    QString AskSavePath(const QString& proposedName, const QString& folder) override;
    QString SelectedText() const override;
    QString DocumentText() const override;
    void PromptInfo(const QString& message) override;
    bool SaveRunBehindWait(IRunPersist& run, const QString& path) override;

    // Members the host calls by name.
    Q_INVOKABLE void ReloadModelIndexes();
    Q_INVOKABLE void LockAll() {}
    Q_INVOKABLE void UnlockAll() {}

    void SaveClicked() { m_presenter->SaveCode(); }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void Build();
    void FillCombo(QComboBox* combo, const ChoiceList& list);

    std::unique_ptr<ModelPresenter> m_presenter;
    std::map<QString, QWidget*> m_controls;
    QComboBox* m_language = nullptr;
    QComboBox* m_grammar = nullptr;
    QComboBox* m_fake = nullptr;
    QComboBox* m_outputType = nullptr;
    QLabel* m_outputLabel = nullptr;
    QCheckBox* m_useLabels = nullptr;
    QCheckBox* m_textOnly = nullptr;
    QLabel* m_zoomLabel = nullptr;
    QComboBox* m_zoom = nullptr;
    QPushButton* m_save = nullptr;
    chartsui::ModelSelector* m_selector = nullptr;
    QStackedWidget* m_views = nullptr;
    QScrollArea* m_treeArea = nullptr;
    TreeCanvas* m_canvas = nullptr;
    QTextBrowser* m_browser = nullptr;
    controls::CodeEdit* m_code = nullptr;
    QMenu* m_treeMenu = nullptr;
    bool m_updating = false;
};

} // namespace model
