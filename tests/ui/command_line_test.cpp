// The command line of mnemora, read without an application object, a display or an event
// loop: the zoom steps it takes, what it refuses and in which words, the help and the version.
#include <QtTest>

#include "app/command_line.h"

using namespace mnemora;
using namespace mnemora::app;

// Checks that ReadCommandLine turns an argument list into one of three results: a zoom to start
// with and no ExitStatus, status 0 with text in Output, or status 2 with text in Errors. Qt Test
// fills a table from each slot ending in _data and then runs the slot of the same name once per
// row. Each test puts a program name in front of the row's arguments, because the first entry is
// not an option. The tests share no state, so their order does not matter.
class CommandLineTest : public QObject {
    Q_OBJECT
  private slots:
    void Accepted_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("zoom");
        QTest::newRow("nothing") << QStringList{} << 100;
        QTest::newRow("100") << QStringList{"--zoom", "100"} << 100;
        QTest::newRow("125") << QStringList{"--zoom", "125"} << 125;
        QTest::newRow("150") << QStringList{"--zoom", "150"} << 150;
        QTest::newRow("175") << QStringList{"--zoom", "175"} << 175;
        QTest::newRow("200") << QStringList{"--zoom", "200"} << 200;
        QTest::newRow("with =") << QStringList{"--zoom=150"} << 150;
        QTest::newRow("with %") << QStringList{"--zoom", "125%"} << 125;
        QTest::newRow("with = and %") << QStringList{"--zoom=200%"} << 200;
        // Read as decimal: taken as octal, 0150 would be 104 and so be refused.
        QTest::newRow("a leading zero") << QStringList{"--zoom", "0150"} << 150;
        // Repeating the option is no error; the later 125 replaces the 200.
        QTest::newRow("the last one counts")
            << QStringList{"--zoom", "200", "--zoom", "125"} << 125;
    }
    void Accepted() {
        QFETCH(QStringList, arguments);
        QFETCH(int, zoom);
        arguments.prepend("/usr/bin/mnemora");
        const CommandLine line = ReadCommandLine(arguments);
        QVERIFY(!line.ExitStatus.has_value());
        QCOMPARE(line.Zoom, zoom);
        QCOMPARE(line.Output, QString());
        QCOMPARE(line.Errors, QString());
    }

    void Refused_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("problem");
        // Shared by the bad values and the missing one; only a bad value adds the part that quotes
        // it.
        const QString needs = "--zoom needs 100, 125, 150, 175 or 200 (percent)";
        // Near misses: numbers between or beyond the steps, signs, fractions, blanks, a doubled
        // percent sign, full-width digits, and a number too large for 64 bits.
        for (const char* value :
             {"0",    "50",    "99",   "101",  "110",   "130",    "225",
              "250",  "1000",  "-125", "+125", "125.0", "1e2",    " 150",
              "150 ", "150%%", "%",    "",     "abc",   "１５０", "99999999999999999999"}) {
            // The two-argument arg() fills both places in one pass, so a percent sign inside the
            // value is not taken for a place marker.
            QTest::addRow("value \"%s\"", value)
                << QStringList{"--zoom", QString::fromUtf8(value)}
                << QStringLiteral("%1, not \"%2\"").arg(needs, QString::fromUtf8(value));
        }
        QTest::newRow("no value") << QStringList{"--zoom"} << needs;
        // The good 150 does not excuse the 160 after it.
        QTest::newRow("a value after a good one")
            << QStringList{"--zoom", "150", "--zoom", "160"} << needs + ", not \"160\"";
        // Begins with a known option's name, but must not be taken for it.
        QTest::newRow("unknown option")
            << QStringList{"--zoom-in"} << "unknown option \"--zoom-in\"";
        QTest::newRow("unknown short option")
            << QStringList{"-z", "150"} << "unknown option \"-z\"";
        // Qt's QCommandLineParser adds this option together with its standard help option.
        QTest::newRow("the toolkit's, not ours")
            << QStringList{"--help-all"} << "unknown option \"--help-all\"";
        QTest::newRow("an argument")
            << QStringList{"pattern2"} << "unexpected argument \"pattern2\"";
        QTest::newRow("an argument after the zoom")
            << QStringList{"--zoom", "150", "A"} << "unexpected argument \"A\"";
    }
    void Refused() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, problem);
        arguments.prepend("mnemora");
        const CommandLine line = ReadCommandLine(arguments);
        // Comparing the whole optional makes an empty status fail the check instead of being
        // dereferenced.
        QCOMPARE(line.ExitStatus, std::optional<int>(2));
        QCOMPARE(line.Errors, "mnemora: " + problem + "\nTry \"mnemora --help\".\n");
        QCOMPARE(line.Output, QString());
    }

    void Help_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("--help") << QStringList{"--help"};
        QTest::newRow("-h") << QStringList{"-h"};
        QTest::newRow("beside a zoom") << QStringList{"--zoom", "150", "--help"};
        // Help wins over the error: 130 alone would give status 2.
        QTest::newRow("beside a wrong zoom") << QStringList{"--zoom", "130", "-h"};
    }
    void Help() {
        QFETCH(QStringList, arguments);
        // A long path, to show that the usage line still says plain "mnemora".
        arguments.prepend("/home/someone/build/src/app/mnemora");
        const CommandLine line = ReadCommandLine(arguments);
        QCOMPARE(line.ExitStatus, std::optional<int>(0));
        QCOMPARE(line.Errors, QString());
        const QStringList lines = line.Output.split('\n');
        QCOMPARE(lines.value(0), QStringLiteral("Usage: mnemora [options]"));
        // Joins the wrapped and aligned text with single blanks, so the checks below do not depend
        // on column widths or line breaks.
        const QString flat = line.Output.simplified();
        QVERIFY2(flat.contains("--zoom <PERCENT>"), qPrintable(line.Output));
        QVERIFY2(flat.contains("100, 125, 150, 175 or 200 (percent). Default: 100."),
                 qPrintable(line.Output));
        QVERIFY(flat.contains("-h, --help"));
        QVERIFY(flat.contains("--version"));
        QVERIFY(line.Output.endsWith('\n'));
    }

    void Version() {
        const CommandLine line = ReadCommandLine({"mnemora", "--version"});
        QCOMPARE(line.ExitStatus, std::optional<int>(0));
        // The exact text, so a new version number has to be changed here too.
        QCOMPARE(line.Output, QStringLiteral("mnemora 0.2\n"));
        QCOMPARE(line.Errors, QString());
    }
};

QTEST_APPLESS_MAIN(CommandLineTest)
#include "command_line_test.moc"
