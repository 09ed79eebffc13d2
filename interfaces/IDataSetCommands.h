#pragma once

// The data-preparation commands of a run document (commands 1152 to 1158 and
// 1160), called by the run tree pane on the active run window's document.
class IDataSetCommands {
public:
    virtual ~IDataSetCommands() = default;

    virtual void ShowDataSetPartition() = 0;
    virtual void ShowCategoryMapping() = 0;
    virtual void ShowMissingMapping() = 0;
    virtual void ShowClassMerging() = 0;
    virtual void ShowNormalization() = 0;
    virtual void ChangeDataSet() = 0;
    virtual void DeleteValidationSet() = 0;
    virtual void DeleteRecords() = 0;
};
