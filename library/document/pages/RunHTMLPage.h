#pragma once
#include <QString>
#include <QStringList>
#include <memory>

class IModel;
class IRun;

namespace document {

// Builds the HTML text of a run's report from the report template of its
// problem category: the run's settings, facts about its data sets, the
// current model's statistics, the function set and the model history. Every
// text taken from the run is escaped before it goes into the page.
//
// One builder serves one fill: Init, then GetHTML.
class RunHTMLPage final {
public:
    // Takes the template of the run's category as last read (ReadTemplate),
    // or reads it when it never was; raises the read's error when it cannot
    // be read.
    void Init(std::shared_ptr<IRun> run, void* reserved = nullptr);
    // Raises 40101 "Object uninitialised" before Init. With modelTables, the
    // page's model history is left empty and its parts (a note when models
    // are untested, then one table per model) come back there instead, to be
    // put in the page one after another.
    QString GetHTML(bool showFullReport, QStringList* modelTables = nullptr);
    bool HasRndConstants() const { return m_hasRndConstants; }

    // The template file of a problem category.
    static QString TemplateName(long problemCategory);
    // The folder templates are read from (the program's config folder);
    // tests point it elsewhere.
    static QString TemplateFolder();
    static void SetTemplateFolder(const QString& folder);
    // Reads the template of a problem category from the template folder and
    // holds its text for the reports built afterwards, which then read no
    // file. Safe on any thread: an opening run reads its category's on its
    // worker, each time (a changed template shows from the next opening on).
    // Raises 53 when it cannot be read.
    static void ReadTemplate(long problemCategory);

private:
    void Replace(const QString& placeholder, const QString& text);
    void FillRunFields();
    void FillModelStatistics();
    void FillCategoryRows();
    QString ItemText(const QString& key, bool statistic) const;
    QString FitText(IModel& model, int dataSet) const;
    // The model's fitness on the data set as shown (1 training, 2 testing).
    QString FitnessText(IModel& model, int dataSet) const;
    // The model's figures of the data set were computed on earlier data.
    bool Stale(const IModel& model, int dataSet) const;
    QString FitnessSettingsRows() const;
    QString LogisticBinsRow() const;
    // The response and the input variables of the training data.
    QString VariablesSection() const;
    void FillFunctionSet();
    QStringList ModelHistory(bool showFullReport, bool testing);
    QString ModelTable(IModel& model, bool classLike, long category, bool testing, bool& untested);
    QString WorkingStatisticName() const;
    QString WorkingStatisticText(int which, IModel& model) const;
    QString VariableUsageText(IModel& model) const;
    QString SettingsRow(const QString& id, const QString& label, const QString& parameter) const;
    QString ParamText(const QString& key) const;
    bool HasParam(const QString& key) const;

    std::shared_ptr<IRun> m_run;
    QString m_page;
    bool m_initialised = false;
    bool m_hasRndConstants = false;
};

} // namespace document
