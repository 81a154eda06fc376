// A minimal accessibility client, as a screen reader would be one: it finds the running
// program on the AT-SPI bus and prints every object that carries one of the names asked for,
// with its role and its text or value. With "NAME=TEXT" arguments it first sets that object's
// text through the editable-text interface, as an accessibility client may; with "@NAME" it
// prints where the object lies on the screen instead of its text, as a reader that moves the
// pointer there would find it.
//
//   atspi_probe NAME... [NAME=TEXT...] [@NAME...]
//
// Prints "NAME<TAB>ROLE<TAB>TEXT-OR-VALUE" per object found, or "NAME<TAB>ROLE<TAB>X Y W H"
// for @NAME; exits 1 if a name is missing.
#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QDBusVariant>
#include <QMap>
#include <QSet>
#include <QTextStream>
#include <cstdio>

namespace {

struct ObjectRef {
    QString service;
    QDBusObjectPath path;
};

const QDBusArgument& operator>>(const QDBusArgument& arg, ObjectRef& ref) {
    arg.beginStructure();
    arg >> ref.service >> ref.path;
    arg.endStructure();
    return arg;
}

QDBusArgument& operator<<(QDBusArgument& arg, const ObjectRef& ref) {
    arg.beginStructure();
    arg << ref.service << ref.path;
    arg.endStructure();
    return arg;
}

}  // namespace

Q_DECLARE_METATYPE(ObjectRef)

namespace {

const QString Accessible = QStringLiteral("org.a11y.atspi.Accessible");

QVariant Property(const QDBusConnection& bus, const ObjectRef& ref, const QString& iface,
                  const QString& name) {
    QDBusInterface props(ref.service, ref.path.path(), "org.freedesktop.DBus.Properties", bus);
    QDBusReply<QDBusVariant> reply = props.call("Get", iface, name);
    return reply.isValid() ? reply.value().variant() : QVariant();
}

QList<ObjectRef> Children(const QDBusConnection& bus, const ObjectRef& ref) {
    QDBusInterface a(ref.service, ref.path.path(), Accessible, bus);
    QDBusReply<QList<ObjectRef>> reply = a.call("GetChildren");
    return reply.isValid() ? reply.value() : QList<ObjectRef>{};
}

QString Role(const QDBusConnection& bus, const ObjectRef& ref) {
    QDBusInterface a(ref.service, ref.path.path(), Accessible, bus);
    QDBusReply<QString> reply = a.call("GetRoleName");
    return reply.isValid() ? reply.value() : QString();
}

// The object's rectangle on the screen, "X Y W H".
QString Extents(const QDBusConnection& bus, const ObjectRef& ref) {
    QDBusInterface component(ref.service, ref.path.path(), "org.a11y.atspi.Component", bus);
    QDBusMessage reply = component.call("GetExtents", quint32{0});
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        return {};
    }
    const QDBusArgument arg = reply.arguments().front().value<QDBusArgument>();
    int x = 0;
    int y = 0;
    int w = 0;
    int h = 0;
    arg.beginStructure();
    arg >> x >> y >> w >> h;
    arg.endStructure();
    return QStringLiteral("%1 %2 %3 %4").arg(x).arg(y).arg(w).arg(h);
}

QString TextOrValue(const QDBusConnection& bus, const ObjectRef& ref) {
    QDBusInterface text(ref.service, ref.path.path(), "org.a11y.atspi.Text", bus);
    QDBusReply<QString> t = text.call("GetText", 0, -1);
    if (t.isValid()) {
        return t.value();
    }
    const QVariant v = Property(bus, ref, "org.a11y.atspi.Value", "CurrentValue");
    return v.isValid() ? QString::number(v.toDouble()) : QString();
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    qDBusRegisterMetaType<ObjectRef>();
    qDBusRegisterMetaType<QList<ObjectRef>>();

    QSet<QString> wanted;
    QSet<QString> placed;
    QMap<QString, QString> toSet;
    for (const QString& arg : app.arguments().mid(1)) {
        const qsizetype eq = arg.indexOf('=');
        if (arg.startsWith('@')) {
            placed.insert(arg.mid(1));
            wanted.insert(arg.mid(1));
        } else if (eq < 0) {
            wanted.insert(arg);
        } else {
            toSet.insert(arg.left(eq), arg.mid(eq + 1));
        }
    }

    QDBusInterface launcher("org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus",
                            QDBusConnection::sessionBus());
    QDBusReply<QString> address = launcher.call("GetAddress");
    if (!address.isValid()) {
        std::fprintf(stderr, "no accessibility bus: %s\n", qPrintable(address.error().message()));
        return 2;
    }
    QDBusConnection bus = QDBusConnection::connectToBus(address.value(), "a11y");
    if (!bus.isConnected()) {
        std::fprintf(stderr, "cannot connect to the accessibility bus\n");
        return 2;
    }

    // Walk every application's tree.
    QSet<QString> found;
    QList<ObjectRef> todo = Children(
        bus, {"org.a11y.atspi.Registry", QDBusObjectPath("/org/a11y/atspi/accessible/root")});
    QSet<QString> seen;
    QTextStream out(stdout);
    while (!todo.isEmpty()) {
        const ObjectRef ref = todo.takeFirst();
        const QString key = ref.service + ref.path.path();
        if (seen.contains(key) || ref.path.path() == "/org/a11y/atspi/null") {
            continue;
        }
        seen.insert(key);
        const QString name = Property(bus, ref, Accessible, "Name").toString();
        if (toSet.contains(name)) {
            QDBusInterface edit(ref.service, ref.path.path(), "org.a11y.atspi.EditableText", bus);
            edit.call("SetTextContents", toSet.value(name));
        }
        if (wanted.contains(name) || toSet.contains(name)) {
            found.insert(name);
            out << name << '\t' << Role(bus, ref) << '\t'
                << (placed.contains(name) ? Extents(bus, ref) : TextOrValue(bus, ref)) << '\n';
        }
        todo.append(Children(bus, ref));
    }
    out.flush();
    QDBusConnection::disconnectFromBus("a11y");
    for (const QString& name : wanted) {
        if (!found.contains(name)) {
            std::fprintf(stderr, "not found: %s\n", qPrintable(name));
            return 1;
        }
    }
    return 0;
}
