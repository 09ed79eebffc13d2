#pragma once
#include "interfaces/ISeriesWindows.h"

#include <QString>
#include <memory>
#include <vector>

// Editing the categories and classes of a run's data: the numbers that the
// categories of categorical variables stand for, and the classes of the
// response. Changes go to both data sets of the run's working file at once;
// inside a data edit of the run (IRun::BeginDataEdit) they are kept by
// IRun::CommitDataEdit and undone by IRun::CancelDataEdit.
class IDataSetEdit {
public:
    // One category of a column: the text that stands in the data, the number
    // it stands for, and its records over both data sets.
    struct Category {
        QString Representation;
        double Mapping = 0.0;
        long Count = 0;
    };

    virtual ~IDataSetEdit() = default;

    // Column numbers of the categorical variables, in column order.
    virtual std::vector<int> CategoryMaps() = 0;
    // The categories of a column, in the order they were brought in; for a column
    // without categories its distinct values, each written as its text.
    virtual std::vector<Category> CategoryMap(int column) = 0;
    // Gives a category of a column ("d" + column number) another number.
    // Raises for an unknown column or category.
    virtual void SetCategoryValue(const QString& columnKey, const QString& representation, double value) = 0;
    virtual bool IsCategorical(int column) = 0;
    // Checks the response's categories for the run's problem category: a
    // class-like run needs exactly the two classes 0 and 1. False with the
    // reason in `message`.
    virtual bool ApplyMapping(QString& message) = 0;
    // ApplyMapping's check given the numbers the response's categories
    // would stand for (each category's, in any order).
    virtual bool AcceptsResponseMapping(const std::vector<double>& mappings, QString& message) = 0;
    // Keeps the category changes made so far; true when that worked.
    virtual bool Commit() = 0;
    // Reads the categories again.
    virtual void Refresh() = 0;
    // What a merge of the response's classes needs: the class singled out
    // last (empty when none), and the values of the singled-out class and of
    // the others.
    virtual void MergeClasses(QString& lastSingledOut, double& positive, double& negative) = 0;
    // The representation of the response's positive class.
    virtual QString PositiveClass() = 0;
    virtual void SetPositiveClass(const QString& representation) = 0;
    // The most frequent value of a column in the training set.
    virtual double MajorityClass(int column) = 0;

    // A category of a column given another number.
    struct CategoryChange {
        int Column = 0;
        QString Representation;
        double Value = 0.0;
    };
    // SetCategoryValue of every change at once, in two halves
    // (IDataSetsWrite): the numbers of the categories and the records
    // written, in one transaction with the data sets read back, kept whole
    // or not at all, away from the thread that owns the run; the run takes
    // the data sets on its own thread. The records of a category are told
    // apart by the number it stood for before the changes, so that two
    // categories may swap their numbers. Null when the run cannot split it
    // (a data edit open, or a file that holds changes other connections do
    // not see yet).
    virtual std::unique_ptr<IDataSetsWrite> BeginCategoryMappings(std::vector<CategoryChange> changes)
    {
        (void)changes;
        return nullptr;
    }
};
