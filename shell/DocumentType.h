#pragma once
#include <QString>

namespace shell {

// One kind of document: which control its windows host, how a new one is
// made, its new-document command, its file extension and whether its windows
// may be closed by the user.
class DocumentType final {
public:
    void Init(const QString& name, const QString& typeName, long menuNewId, const QString& loaderClass,
              const QString& initMethod, const QString& extension);
    // A type the control library asks for at run time: loader "NEW", no menu.
    void Init2(const QString& name, const QString& typeName);

    // Same object, or the same type name (letter case counts).
    bool Equals(const DocumentType* other) const;

    QString Name() const { return m_name; }
    QString TypeName() const { return m_typeName; }
    long MenuNewId() const { return m_menuNewId; }
    void SetMenuNewId(long id) { m_menuNewId = id; }
    QString LoaderClass() const { return m_loaderClass; }
    QString InitMethod() const { return m_initMethod; }
    bool HasInitMethod() const { return !m_initMethod.isEmpty(); }
    QString Extension() const { return m_extension; }
    bool CanClose() const { return m_canClose; }
    void SetCanClose(bool canClose) { m_canClose = canClose; }
    // The shell makes the window itself ("NEW" in any letter case).
    bool IsNewLoader() const { return m_loaderClass.compare(QLatin1String("NEW"), Qt::CaseInsensitive) == 0; }

private:
    QString m_name;
    QString m_typeName;
    long m_menuNewId = 0;
    QString m_loaderClass;
    QString m_initMethod;
    QString m_extension;
    bool m_canClose = false;
};

} // namespace shell
