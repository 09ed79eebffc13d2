#pragma once
#include <QString>

#include <memory>
#include <vector>

class IRun;

namespace history {

// One variable the dialog offers.
struct SimpleModelRow {
    QString Text;
    QString Definition; // derived variables: the function's short definition
    long Tag = 0;       // derived variables: the function's index
};

// The "Add Simple Models" dialog without widgets: one model per chosen
// variable, an input variable of the training data or a derived variable
// (a static user-defined function), appended to the run's history.
class SimpleModelsPresenter {
public:
    enum Source {
        kOriginalVariables = 0,
        kDerivedVariables = 1
    };

    explicit SimpleModelsPresenter(std::shared_ptr<IRun> run);

    // Lists the input variables; false when the run cannot offer any.
    bool Init();
    void ChooseSource(Source source);
    Source CurrentSource() const { return m_source; }
    bool DerivedAvailable() const { return m_derivedAvailable; }
    const std::vector<SimpleModelRow>& Rows() const { return m_rows; }
    // Adds one model per checked row (0-based); answers the number added.
    long Add(const std::vector<int>& checkedRows);

    bool AddedVariables() const { return m_addedCount > 0; }
    long AddedVariablesCount() const { return m_addedCount; }
    QString Result() const { return m_result; }
    QString Context() const;

private:
    std::shared_ptr<IRun> m_run;
    std::vector<SimpleModelRow> m_rows;
    Source m_source = kOriginalVariables;
    bool m_derivedAvailable = false;
    long m_addedCount = 0;
    QString m_result;
};

} // namespace history
