// The production record from the command line against the simulators: a unit taken through flash,
// connect, calibrations, serial number and parameter upload leaves every event with its result and
// details under one unit row; the record options and the exit status when a record is stored nowhere.
#include "support/InsFixture.h"
#include "support/SimProcess.h"
#include "support/TestFiles.h"

#include "records/RecordStore.h"

#include <QCryptographicHash>
#include <QDir>
#include <QJsonArray>
#include <QTemporaryDir>
#include <QtTest>

using namespace InsFixture;

namespace {
const QString UnitUid = QStringLiteral("00AB00CD3138510735383733");

QString sha256(const QByteArray &bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}
} // namespace

class TestRecords : public QObject, public InsSimFixture
{
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY(m_dir.isValid()); }
    void init() { m_sim.stop(); }
    void unitTakenThroughTheLine();
    void recordOptionsAndExitStatus_data();
    void recordOptionsAndExitStatus();

private:
    CliResult records(const QStringList &args)
    {
        QProcess p;
        p.start(QStringLiteral(ZT_CLI_PATH),
                QStringList{QStringLiteral("records"), QStringLiteral("--db"), m_db} + args);
        return finish(p);
    }
    QVector<ProductionRecord> history(const QString &unitKey)
    {
        RecordStore store;
        if (!store.openSqlite(m_db))
            return {};
        return store.history(unitKey);
    }

    QTemporaryDir m_dir;
    QString m_db;
};

void TestRecords::unitTakenThroughTheLine()
{
    m_db = m_dir.filePath(QStringLiteral("line/production.sqlite"));
    const QStringList station{QStringLiteral("--db"),       m_db,
                              QStringLiteral("--station"),  QStringLiteral("line-1"),
                              QStringLiteral("--operator"), QStringLiteral("zhang")};

    // Flash through the stock bootloader.
    const QByteArray image = TestFiles::pattern(3000, 5);
    const QString fw = m_dir.filePath(QStringLiteral("fw.bin"));
    QVERIFY(TestFiles::write(fw, image));
    {
        SimProcess bl;
        QVERIFY(bl.start(ZT_SIM_PATH, {"bootloader", "--stock", "--board-id", "10013", "--bl-rev", "5", "--uid", UnitUid}));
        const TestFiles::ProgramRun run = TestFiles::run(
            ZT_CLI_PATH, QStringList{"flash", fw, "--port", bl.firstLine(), "--timeout", "30"} + station);
        QVERIFY2(run.exitCode == 0, qPrintable(run.out + run.err));
    }

    // The factory steps against the simulated inertial unit.
    QVERIFY(startSim({"--uid", UnitUid}, true));
    const QString paramFile = m_dir.filePath(QStringLiteral("common.param"));
    QVERIFY(TestFiles::write(paramFile, "HWInfo:10031\nSerialNum:2025-0001\nUDID:x\nFW_Version:1\nLink_Version:1\n\n"
                                        ">>>>>>>>>>>>>>>>>>>>>>ParamStart\nBRD_HEAT_TARG,52\nNO_SUCH_PARAM,1\n"));
    const QList<QStringList> steps = {
        {"info"},
        {"cmd", "gyro-cali"},
        {"cmd", "baro-cali"},
        {"cmd", "level-cali"},
        {"acc-cali", "--no-wait"},
        {"mag-cali"},
        {"write-sn", "2401", "7"},
        {"params", "load", paramFile},
    };
    for (const QStringList &step : steps) {
        const CliResult r = cli(station + step, 20);
        // The file's unknown name makes the load fail; everything else succeeds.
        const int expected = step.first() == QLatin1String("params") ? 1 : 0;
        QVERIFY2(r.code == expected, qPrintable(step.join(' ') + ": " + r.lines.join('\n') + r.errors));
    }
    // Read-only operations record nothing.
    QCOMPARE(cli(station + QStringList{"param", "get", "BRD_HEAT_TARG"}).code, 0);

    const QVector<ProductionRecord> events = history(UnitUid);
    QStringList ops;
    for (const ProductionRecord &e : events) {
        ops << e.operation + QLatin1Char('=') + ProductionRecord::resultText(e.result);
        QCOMPARE(e.station, QStringLiteral("line-1"));
        QCOMPARE(e.operatorName, QStringLiteral("zhang"));
    }
    // The flash came first, joined by the id the bootloader answered to GET_SN.
    QCOMPARE(ops, (QStringList{"flash=ok", "identified=ok", "gyro-cali=ok", "baro-cali=ok", "level-cali=ok", "acc-cali=ok",
                               "mag-cali=ok", "write-sn=ok", "params-load=failed"}));
    QCOMPARE(events[1].details.value("identity").toObject().value("uuid").toString(), UnitUid);
    QCOMPARE(events[5].details.value("faces").toArray().size(), 6);
    QCOMPARE(events[6].details.value("compasses").toArray().size(), 2);
    QCOMPARE(events[7].details.value("value").toString(), QStringLiteral("202401-0007"));
    QCOMPARE(events[7].serialNumber, QStringLiteral("202401-0007"));
    const QJsonObject load = events[8].details;
    QCOMPARE(load.value("written").toArray(), QJsonArray{"BRD_HEAT_TARG"});
    QCOMPARE(load.value("refused").toArray(), QJsonArray{"NO_SUCH_PARAM"});
    QCOMPARE(load.value("sha256").toString(), sha256(TestFiles::read(paramFile)));
    QVERIFY(!events[8].reason.isEmpty());

    // One unit row with its marks; the CLI finds it by its new serial number.
    CliResult list = records({"list", "--unit", "202401-0007"});
    QCOMPARE(list.code, 0);
    QCOMPARE(list.lines.size(), 1);
    QVERIFY2(list.lines[0].startsWith(UnitUid + " SN 202401-0007 HW "), qPrintable(list.lines[0]));
    QVERIFY2(list.lines[0].endsWith("gyro=ok baro=ok level=ok acc=ok compass=ok temp=- sn=ok params=FAILED"),
             qPrintable(list.lines[0]));
    const CliResult show = records({"show", "202401-0007"});
    QCOMPARE(show.code, 0);
    QCOMPARE(show.lines.size(), events.size());
    QVERIFY(show.lines[7].contains(" line-1 zhang write-sn ok "));

    // The flash event, with what the bootloader told.
    RecordStore store;
    QVERIFY(store.openSqlite(m_db));
    QVector<ProductionRecord> flashes;
    for (const ProductionRecord &r : store.records()) {
        if (r.operation == QLatin1String("flash"))
            flashes << r;
    }
    QCOMPARE(flashes.size(), 1);
    const QJsonObject f = flashes[0].details;
    QCOMPARE(flashes[0].result, ProductionRecord::Result::Ok);
    QCOMPARE(f.value("image").toString(), QStringLiteral("fw.bin"));
    QCOMPARE(f.value("size").toInt(), image.size());
    QCOMPARE(f.value("sha256").toString(), sha256(image));
    QCOMPARE(f.value("boardId").toInt(), 10013);
    QCOMPARE(f.value("bootloaderRevision").toInt(), 5);
    QVERIFY(f.value("durationMs").toDouble() > 0);
    // The flash record carries the unit's key, so it joins the factory records.
    QCOMPARE(flashes[0].unitKey, UnitUid);
}

void TestRecords::recordOptionsAndExitStatus_data()
{
    QTest::addColumn<QStringList>("simArgs");
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("db"); // "ok": a fresh file; "blocked": a directory that cannot be made
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<int>("stored");
    QTest::newRow("stored") << QStringList() << QStringList{"cmd", "gyro-cali"} << "ok" << 0 << 1;
    QTest::newRow("--no-record") << QStringList() << QStringList{"--no-record", "cmd", "gyro-cali"} << "ok" << 0 << 0;
    QTest::newRow("read-only operation") << QStringList() << QStringList{"params"} << "ok" << 0 << 0;
    QTest::newRow("failed calibration is recorded")
        << QStringList{"--cali-fail", "acc"} << QStringList{"acc-cali", "--no-wait"} << "ok" << 1 << 1;
    QTest::newRow("not stored: 3") << QStringList() << QStringList{"cmd", "gyro-cali"} << "blocked" << 3 << 0;
    QTest::newRow("not stored, failed operation keeps 1")
        << QStringList{"--cali-fail", "acc"} << QStringList{"acc-cali", "--no-wait"} << "blocked" << 1 << 0;
    QTest::newRow("password in the address")
        << QStringList() << QStringList{"--db", "postgresql://line:secret@127.0.0.1:1/x", "cmd", "gyro-cali"} << "ok"
        << 2 << 0;
}

void TestRecords::recordOptionsAndExitStatus()
{
    QFETCH(QStringList, simArgs);
    QFETCH(QStringList, args);
    QFETCH(QString, db);
    QFETCH(int, exitCode);
    QFETCH(int, stored);
    const QString tag = QString::fromLatin1(QTest::currentDataTag()).replace(QRegularExpression("\\W"), "_");
    if (db == QLatin1String("blocked")) {
        QVERIFY(TestFiles::write(m_dir.filePath(tag), "a file, not a directory"));
        m_db = m_dir.filePath(tag + "/production.sqlite");
    } else {
        m_db = m_dir.filePath(tag + ".sqlite");
    }
    QVERIFY(startSim(simArgs, true));
    const CliResult r = cli(QStringList{"--db", m_db} + args, 10);
    QVERIFY2(r.code == exitCode, qPrintable(QString::number(r.code) + ": " + r.errors));
    if (db == QLatin1String("blocked"))
        QVERIFY2(r.errors.contains("records: ") && r.errors.contains(m_dir.filePath(tag)), qPrintable(r.errors));
    if (exitCode == 2 && args.contains("--db"))
        QVERIFY2(r.errors.contains("password") && !r.errors.contains("secret"), qPrintable(r.errors));
    if (db == QLatin1String("ok")) {
        RecordStore store;
        if (stored == 0 && !QFile::exists(m_db))
            return;
        QVERIFY(store.openSqlite(m_db));
        const QVector<ProductionRecord> all = store.records();
        QCOMPARE(all.size(), stored);
        if (exitCode == 1) {
            QCOMPARE(all[0].result, ProductionRecord::Result::Failed);
            QVERIFY(!all[0].reason.isEmpty());
        }
    }
}

QTEST_GUILESS_MAIN(TestRecords)
#include "tst_records.moc"
