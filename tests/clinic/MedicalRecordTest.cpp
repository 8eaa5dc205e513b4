/*
 * Runs the clinic's storage code for records, templates, treatment pictures and charge history
 * against the fixture's databases, then checks the outcome. Record tests build a small valid
 * record, save it, and read the row back by plain SQL, so a wrong save isn't hidden by the code
 * that made it. The third argument of a record save ties these tests together: empty means a new
 * record, a value is the iid of the row the user opened, and a save is refused once that row has
 * been replaced or deleted. Most refusals are checked by their message text, so rewording a
 * message means changing it here too.
 */
#include "clinic/MedicalRecord.h"
#include "clinic/MedicalTemplates.h"
#include "clinic/TreatmentPictures.h"
#include "clinic/VisitHistory.h"
#include "core/Jpeg.h"
#include "core/Pinyin.h"
#include "core/db/Dialect.h"
#include "core/db/Query.h"
#include "core/db/Schema.h"
#include "core/db/Transaction.h"
#include "support/DbFixture.h"
#include "support/OtherWorkstation.h"
#include "support/PictureBytes.h"

#include <QDateTime>
#include <QFile>
#include <QImage>

using db::Query;

namespace {

// The helpers look at the table directly, and each test fills it through the save under test, so
// no rows need preparing beforehand.
class MedicalRecordTest : public DbTest {
protected:
    // Gives the least a save accepts. The amount and dzblbh are left unset on purpose: the tests
    // of what a save puts in their place depend on that.
    MedicalRecord record(const QString &djh, const QString &name = QStringLiteral("张三"))
    {
        MedicalRecord r;
        r.djh = djh;
        r.kh = QStringLiteral("K001");
        r.xm = name;
        r.kbrq = QStringLiteral("2026-12-10");
        r.sections[0] = QStringLiteral("腰痛三天");
        return r;
    }
    // Returns the row's columns as text, or an empty map when no row has this number. A missing
    // row therefore shows up as a failed comparison in the caller and not as a crash.
    QVariantMap stored(const QString &djh)
    {
        Query q(server(), QStringLiteral("select * from y_dzblb where djh = :d"));
        q.bind(QStringLiteral("d"), djh).exec();
        QVariantMap m;
        if (q.next())
            for (const char *c : {"iid", "dzblbh", "sjkbh", "zsx", "zs", "je", "xm", "kbrq"})
                m.insert(QString::fromLatin1(c), q.text(QString::fromLatin1(c)));
        return m;
    }
    // Counts the whole table and not one number, so a stray second row is noticed whatever number
    // it was saved under.
    int count()
    {
        Query q(server(), QStringLiteral("select count(*) from y_dzblb"));
        return int(db::scalarInt(q.exec()));
    }
};

TEST_F(MedicalRecordTest, NewRecordTakesItsNumberAsRecordNumberAndThePictureTable)
{
    // The empty braces say that no stored row was opened, which makes this a new record. "2" is
    // the picture table number and must come back in sjkbh.
    const auto r = MedicalRecords::save(server(), record(QStringLiteral("DZ26121000100001")), {}, QStringLiteral("2"),
                                        QStringLiteral("001"));
    EXPECT_EQ(r.djh, QStringLiteral("DZ26121000100001"));
    const QVariantMap m = stored(r.djh);
    // The record came without a dzblbh, so the save gives it the record's own djh.
    EXPECT_EQ(m["dzblbh"], QStringLiteral("DZ26121000100001"));
    EXPECT_EQ(m["sjkbh"], QStringLiteral("2"));
    EXPECT_EQ(m["zs"], QStringLiteral("腰痛三天"));
    EXPECT_TRUE(m["kbrq"].toString().startsWith(QStringLiteral("2026-12-10")));
    // The amount was never filled in; it is stored so that it reads back as 0 and is no reason to
    // refuse the save.
    EXPECT_EQ(m["je"].toDouble(), 0.0);
}

TEST_F(MedicalRecordTest, EditReplacesTheRecordKeepingItsPictureTable)
{
    const QString djh = QStringLiteral("DZ26121000100001");
    MedicalRecords::save(server(), record(djh), {}, QStringLiteral("2"), QStringLiteral("001"));
    // The iid is kept from before the edit because it serves twice: it names the opened row for
    // the save, and it must differ from the iid found afterwards.
    const QString oldId = stored(djh)["iid"].toString();
    MedicalRecord edit = record(djh, QStringLiteral("张三丰"));
    edit.je = QStringLiteral("12.5");
    // Passes "1" as the picture table although the record was stored with "2". The stored number
    // has to win, or the edited record would point to a table that doesn't hold its pictures.
    MedicalRecords::save(server(), edit, oldId.toLongLong(), QStringLiteral("1"), QStringLiteral("001"));
    EXPECT_EQ(count(), 1);
    const QVariantMap m = stored(djh);
    EXPECT_EQ(m["xm"], QStringLiteral("张三丰"));
    EXPECT_EQ(m["sjkbh"], QStringLiteral("2"));
    EXPECT_EQ(m["je"].toDouble(), 12.5);
    // An edit writes a row with a new iid. This is what lets a later save tell that the row it
    // opened is no longer the current one.
    EXPECT_NE(m["iid"].toString(), oldId);
}

TEST_F(MedicalRecordTest, NewRecordWhoseNumberWasTakenGetsTheNextOne)
{
    const QString djh = QStringLiteral("DZ26121000100001");
    MedicalRecords::save(server(), record(djh, QStringLiteral("甲")), {}, QStringLiteral("1"), QStringLiteral("001"));
    // Same number again and no opened row: the save treats it as a number taken meanwhile and
    // moves on from ...0001 to ...0002. The caller must go on with the returned record, because
    // the number it passed in belongs to someone else.
    const auto r = MedicalRecords::save(server(), record(djh, QStringLiteral("乙")), {}, QStringLiteral("1"),
                                        QStringLiteral("001"));
    EXPECT_EQ(r.djh, QStringLiteral("DZ26121000100002"));
    EXPECT_EQ(stored(djh)["xm"], QStringLiteral("甲"));
    EXPECT_EQ(stored(r.djh)["xm"], QStringLiteral("乙"));
    // dzblbh follows the number finally given and not the one asked for; otherwise 乙's record
    // would carry 甲's number.
    EXPECT_EQ(stored(r.djh)["dzblbh"], r.djh);
}

TEST_F(MedicalRecordTest, BadBoxesRefuseTheSaveAndKeepTheStoredRecord)
{
    const QString djh = QStringLiteral("DZ26121000100001");
    MedicalRecords::save(server(), record(djh), {}, QStringLiteral("1"), QStringLiteral("001"));
    // Stays valid for every case below only because a refused save leaves the row, and so its iid,
    // as it was.
    const qint64 opened = stored(djh)["iid"].toLongLong();
    // Each case spoils one box of a record that would otherwise be accepted. The messages may be
    // fragments, since they are looked for inside the full text; the date case gives only the end
    // of its sentence.
    struct Case {
        const char *kbrq, *je, *dzblbh, *djh, *message;
    } cases[] = {
        {"2026-13-40", "", "", "DZ26121000100001", "不是有效的日期"},
        {"2026-12-10", "十元", "", "DZ26121000100001", "划价“十元”不是有效的金额！"},
        {"2026-12-10", "-30", "", "DZ26121000100001", "划价不能小于0！"},
        {"2026-12-10", "30.005", "", "DZ26121000100001", "划价最多两位小数！"},
        {"2026-12-10", "", "", "", "病历编号，不能为空！"},
    };
    for (const Case &c : cases) {
        MedicalRecord r = record(QString::fromUtf8(c.djh), QStringLiteral("改"));
        r.kbrq = QString::fromUtf8(c.kbrq);
        r.je = QString::fromUtf8(c.je);
        try {
            MedicalRecords::save(server(), r, opened, QStringLiteral("1"), QStringLiteral("001"));
            // Reached only when the save went through, so a missing refusal fails the test and
            // names the case.
            ADD_FAILURE() << c.message;
        } catch (const RecordError &e) {
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.message))) << e.what();
        }
    }
    // Still one row under the old name: a refusal must not leave the old row removed or the new
    // one half written.
    EXPECT_EQ(count(), 1);
    EXPECT_EQ(stored(djh)["xm"], QStringLiteral("张三"));
}

TEST_F(MedicalRecordTest, ARecordSavedOrDeletedElsewhereSinceItWasOpenedIsNotOverwritten)
{
    const QString djh = QStringLiteral("DZ26121000100001");
    struct Case {
        bool theyDelete;
        const char *refusal;
    } cases[] = {
        {false, "病历%1已被其他工作站修改，不能保存！请重新打开后再修改。"},
        {true, "病历%1已被其他工作站删除，不能保存！"},
    };
    for (const Case &c : cases) {
        // Both cases use the same number. With the first case's row still there, the new save
        // would be given the next number and the test would look at the wrong record.
        Query(server(), QStringLiteral("delete from y_dzblb")).exec();
        MedicalRecords::save(server(), record(djh), {}, QStringLiteral("2"), QStringLiteral("001"));
        // Both workstations open the record as it is now.
        const qint64 opened = stored(djh)["iid"].toLongLong();

        OtherWorkstation other(server().params(), folder->path());
        // The other workstation works through its own database connection, passed in as s. It
        // either deletes the record or saves it with the same opened iid this side holds, which
        // makes that iid stale.
        other.run({}, [&](db::Database &s, db::Database &) {
            if (c.theyDelete) {
                Query(s, QStringLiteral("delete from y_dzblb where djh = :d")).bind(QStringLiteral("d"), djh).exec();
                return;
            }
            MedicalRecord theirs = record(djh);
            theirs.sections[1] = QStringLiteral("甲医师写的现病史");
            MedicalRecords::save(s, theirs, opened, QStringLiteral("1"), QStringLiteral("001"));
        });
        // The other side must be done, and without an error, before this side saves; otherwise the
        // order the case is about isn't certain.
        ASSERT_EQ(other.finish(), QString());

        MedicalRecord mine = record(djh);
        // The two sides fill different sections. If the refused save had overwritten or merged
        // anything, it would show below as a lost xbs or a filled jwbs.
        mine.sections[2] = QStringLiteral("乙医师写的即往史");
        try {
            MedicalRecords::save(server(), mine, opened, QStringLiteral("1"), QStringLiteral("001"));
            ADD_FAILURE() << c.refusal;
        } catch (const RecordError &e) {
            EXPECT_EQ(e.message(), QString::fromUtf8(c.refusal).arg(djh));
        }
        // After a deletion the count must stay 0: saving an opened record that is gone must not
        // bring it back as a new one.
        EXPECT_EQ(count(), c.theyDelete ? 0 : 1);
        if (!c.theyDelete) {
            Query q(server(), QStringLiteral("select xbs, jwbs from y_dzblb where djh = :d"));
            q.bind(QStringLiteral("d"), djh).exec();
            ASSERT_TRUE(q.next());
            EXPECT_EQ(q.text(QStringLiteral("xbs")), QStringLiteral("甲医师写的现病史"));
            EXPECT_EQ(q.text(QStringLiteral("jwbs")), QString());
        }
    }
}

TEST_F(MedicalRecordTest, TwoWorkstationsSavingOneRecordAtOnceKeepTheFirstAndRefuseTheSecond)
{
    const QString djh = QStringLiteral("DZ26121000100001");
    MedicalRecords::save(server(), record(djh), {}, QStringLiteral("2"), QStringLiteral("001"));
    const qint64 opened = stored(djh)["iid"].toLongLong();
    MedicalRecord mine = record(djh);
    mine.sections[1] = QStringLiteral("甲医师写的现病史");
    MedicalRecord theirs = record(djh);
    theirs.sections[2] = QStringLiteral("乙医师写的即往史");

    OtherWorkstation other(server().params(), folder->path());
    QString refused;
    {
        // This save is written but not committed while the other one saves.
        db::Transaction held(server());
        // Saved inside the open transaction, so the opened row is already replaced for this
        // connection while the other workstation can't yet see the result as committed.
        MedicalRecords::save(server(), mine, opened, QStringLiteral("1"), QStringLiteral("001"));
        // The refusal is caught within the other side's work and handed out through refused. That
        // variable is read only after finish() has returned, when nothing writes to it any more.
        other.run({}, [&](db::Database &s, db::Database &) {
            try {
                MedicalRecords::save(s, theirs, opened, QStringLiteral("1"), QStringLiteral("001"));
            } catch (const RecordError &e) {
                refused = e.message();
            }
        });
        // Committing before the other save is waiting would turn this into two saves one after the
        // other, which the test above already covers. The wait makes sure they really meet.
        other.waitUntilBlocked(server());
        // Lets the waiting save go on. It then finds the iid it opened replaced by this side's row
        // and has to refuse.
        held.commit();
    }
    ASSERT_EQ(other.finish(), QString());
    EXPECT_EQ(refused, QStringLiteral("病历%1已被其他工作站修改，不能保存！请重新打开后再修改。").arg(djh));
    EXPECT_EQ(count(), 1);
    const QVariantMap m = stored(djh);
    // Both saves passed "1"; the number stored first is still the one kept.
    EXPECT_EQ(m["sjkbh"], QStringLiteral("2"));
    Query q(server(), QStringLiteral("select xbs, jwbs from y_dzblb"));
    q.exec();
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.text(QStringLiteral("xbs")), QStringLiteral("甲医师写的现病史"));
    EXPECT_EQ(q.text(QStringLiteral("jwbs")), QString());
}

TEST_F(MedicalRecordTest, ExtractHoldsTheFirst250BytesWithoutSplittingACharacter)
{
    const QString chinese(200, QChar(0x75DB)); // 400 bytes in GBK
    // Each of these characters takes 2 bytes in GBK, so 125 of them fill the 250 bytes exactly.
    EXPECT_EQ(MedicalRecords::extract(chinese), QString(125, QChar(0x75DB)));
    const QString odd = QStringLiteral("a") + chinese; // 1 + 2n: the 125th character would need byte 251
    // One byte for the "a" and 124 × 2 for whole characters make 249. The last free byte stays
    // unused, because half a character would be unreadable.
    EXPECT_EQ(toGbk(MedicalRecords::extract(odd)).size(), 249);
    EXPECT_EQ(MedicalRecords::extract(QStringLiteral("短")), QStringLiteral("短"));

    MedicalRecord r = record(QStringLiteral("DZ26121000100001"));
    r.sections[0] = chinese;
    MedicalRecords::save(server(), r, {}, QStringLiteral("1"), QStringLiteral("001"));
    // Only zsx is shortened; zs keeps all 200 characters, so nothing the doctor wrote is lost.
    EXPECT_EQ(stored(r.djh)["zs"], chinese);
    EXPECT_EQ(stored(r.djh)["zsx"], QString(125, QChar(0x75DB)));
}

TEST_F(MedicalRecordTest, ListFiltersByNameCardAndDaysNewestFirst)
{
    // The three records differ in name, card and day so that each filter picks a different set.
    // 张四's has a time of day, which matters for the end of the day range.
    MedicalRecord a = record(QStringLiteral("DZ1"), QStringLiteral("张三"));
    a.kbrq = QStringLiteral("2026-12-01");
    MedicalRecord b = record(QStringLiteral("DZ2"), QStringLiteral("张四"));
    b.kbrq = QStringLiteral("2026-12-05 15:30:00");
    b.kh = QStringLiteral("K002");
    MedicalRecord c = record(QStringLiteral("DZ3"), QStringLiteral("李五"));
    c.kbrq = QStringLiteral("2025-01-01");
    for (const MedicalRecord &r : {a, b, c}) MedicalRecords::save(server(), r, {}, QStringLiteral("1"), QStringLiteral("001"));

    // Joins the names in the order the list returns them, so one comparison checks both which
    // records were found and their sorting.
    auto names = [&](const MedicalRecords::ListFilter &f) {
        QStringList n;
        for (const QVariantMap &m : MedicalRecords::list(server(), f)) n << m["xm"].toString();
        return n.join(u',');
    };
    EXPECT_EQ(names({}), QStringLiteral("张四,张三,李五"));
    EXPECT_EQ(names({QStringLiteral("张"), {}, {}, {}, {}}), QStringLiteral("张四,张三"));
    EXPECT_EQ(names({{}, QStringLiteral("K002"), {}, {}, {}}), QStringLiteral("张四"));
    // The last day counts as a whole: 张四's record of 15:30 on the 5th is still found. Comparing
    // with midnight of that day would drop it.
    EXPECT_EQ(names({{}, {}, {}, QStringLiteral("2026-12-01"), QStringLiteral("2026-12-05")}), QStringLiteral("张四,张三"));
    // A percent sign typed as a name is searched for as a character. As an SQL wildcard it would
    // return all three records.
    EXPECT_EQ(names({QStringLiteral("%"), {}, {}, {}, {}}), QString());
    EXPECT_THROW(MedicalRecords::list(server(), {{}, {}, {}, QStringLiteral("x"), {}}), RecordError);
}

TEST_F(MedicalRecordTest, PrintCopyHoldsTheScreenWithTodayAndTheSectionTitles)
{
    MedicalRecord r = record(QStringLiteral("DZ9"));
    r.je = QString();
    // Filled twice on purpose: the check for a single row at the end shows that a second print
    // replaces the first copy and doesn't add to it.
    MedicalRecords::fillPrintCopy(local(), r, QDate(2026, 12, 14));
    MedicalRecords::fillPrintCopy(local(), r, QDate(2026, 12, 14));
    Query q(local(), QStringLiteral("select * from y_dzblb"));
    q.exec();
    ASSERT_TRUE(q.next());
    // The record says the 10th, but the copy carries the day passed in, the 14th.
    EXPECT_TRUE(q.text(QStringLiteral("kbrq")).startsWith(QStringLiteral("2026-12-14")));
    // Unlike a save, the print copy doesn't fill an empty dzblbh from djh; it holds what the
    // screen shows.
    EXPECT_EQ(q.text(QStringLiteral("dzblbh")), QString());
    EXPECT_EQ(q.text(QStringLiteral("mc5")), QStringLiteral("检查"));
    EXPECT_EQ(q.real(QStringLiteral("je")), 0.0);
    EXPECT_FALSE(q.next());
}

TEST_F(MedicalRecordTest, EarlierRecordByCardOrRecordNumber)
{
    MedicalRecord r = record(QStringLiteral("DZ1"));
    r.dzblbh = QStringLiteral("BL7");
    MedicalRecords::save(server(), r, {}, QStringLiteral("1"), QStringLiteral("001"));
    EXPECT_EQ(MedicalRecords::earlierRecord(server(), QStringLiteral("BL7")).value()["xm"], QStringLiteral("张三"));
    EXPECT_EQ(MedicalRecords::earlierRecord(server(), QStringLiteral("K001")).value()["dzblbh"], QStringLiteral("BL7"));
    // "K00" is the beginning of the stored card K001. Only the full number may match, or another
    // patient's record could turn up.
    EXPECT_FALSE(MedicalRecords::earlierRecord(server(), QStringLiteral("K00")).has_value());
}

class TemplatesTest : public DbTest {};

TEST_F(TemplatesTest, SaveReplacesTheSameTitleAndCategoryOnly)
{
    // Three saves leave two templates: the second replaces the first because title and category
    // are both the same, while the third differs in category and stands by itself.
    MedicalTemplates::save(server(), QStringLiteral("腰痛"), QStringLiteral("旧"), QStringLiteral("主诉"));
    MedicalTemplates::save(server(), QStringLiteral("腰痛"), QStringLiteral("新"), QStringLiteral("主诉"));
    MedicalTemplates::save(server(), QStringLiteral("腰痛"), QStringLiteral("另"), QStringLiteral("现病史"));
    const auto all = MedicalTemplates::list(server(), QString());
    ASSERT_EQ(all.size(), 2);
    EXPECT_EQ(all[0]["mbnr"], QStringLiteral("新"));
    EXPECT_EQ(all[0]["pyzjh"], PinyinInitials(QStringLiteral("腰痛")));
    EXPECT_EQ(all[0]["pyzjh"], all[0]["pyzjh"].toString().toLower());
    EXPECT_EQ(MedicalTemplates::list(server(), QStringLiteral("yt")).size(), 2);
    // The initials of 腰痛 are "yt". This list doesn't find them by a letter from the middle,
    // whereas the section look-up below does find them by "t".
    EXPECT_EQ(MedicalTemplates::list(server(), QStringLiteral("t")).size(), 0);

    // Both templates match "t", so the single result shows that the category narrows the search.
    const auto section = MedicalTemplates::forSection(server(), QStringLiteral("t"), QStringLiteral("现病史"));
    ASSERT_EQ(section.size(), 1);
    EXPECT_EQ(section[0]["mbnr"], QStringLiteral("另"));
    EXPECT_EQ(MedicalTemplates::search(server(), QString()).size(), 2);

    for (auto [title, category, message] : {std::tuple{"", "主诉", "标题不能为空！"}, std::tuple{"头痛", "", "类别不能为空！"}}) {
        try {
            MedicalTemplates::save(server(), QString::fromUtf8(title), QStringLiteral("x"), QString::fromUtf8(category));
            ADD_FAILURE();
        } catch (const MedicalTemplates::Refused &e) {
            EXPECT_EQ(e.message(), QString::fromUtf8(message));
        }
    }
    // Removing goes by iid, so the template with the same title in the other category stays.
    MedicalTemplates::remove(server(), all[0]["iid"].toLongLong());
    EXPECT_EQ(MedicalTemplates::list(server(), QString()).size(), 1);
}

class PicturesTest : public DbTest {};

TEST_F(PicturesTest, PictureTableNumberChoosesTheTableAndCardsShareTheirPictures)
{
    // An empty number has a table of its own, y_zltpb3, and doesn't fall back to the first.
    EXPECT_EQ(TreatmentPictures::tableFor(QStringLiteral("1")), QStringLiteral("y_zltpb"));
    EXPECT_EQ(TreatmentPictures::tableFor(QStringLiteral("2")), QStringLiteral("y_zltpb2"));
    EXPECT_EQ(TreatmentPictures::tableFor(QString()), QStringLiteral("y_zltpb3"));
    const QByteArray jpeg = Jpeg::encode(QImage(4, 4, QImage::Format_RGB32));
    // Card and name are given with spaces around them. The picture must still be found under "K1"
    // and the name come back without them.
    TreatmentPictures::add(server(), QStringLiteral("2"), {QStringLiteral(" K1 "), {}}, QStringLiteral(" 张三"),
                           QStringLiteral("腰部"), jpeg, QDate(2026, 12, 14));
    // The same card under another picture table number has no pictures, so the number stored with
    // a record decides what is seen. Look-ups and removals therefore need it besides the iid.
    EXPECT_TRUE(TreatmentPictures::list(server(), QStringLiteral("1"), QStringLiteral("K1")).isEmpty());
    const auto rows = TreatmentPictures::list(server(), QStringLiteral("2"), QStringLiteral("K1"));
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0]["khmc"], QStringLiteral("张三"));
    EXPECT_EQ(rows[0]["drq"], QStringLiteral("2026-12-14"));
    EXPECT_EQ(TreatmentPictures::picture(server(), QStringLiteral("2"), rows[0]["iid"].toLongLong()), jpeg);
    TreatmentPictures::remove(server(), QStringLiteral("2"), rows[0]["iid"].toLongLong());
    EXPECT_TRUE(TreatmentPictures::list(server(), QStringLiteral("2"), QStringLiteral("K1")).isEmpty());
}

TEST_F(PicturesTest, JpegFilesAreStoredAsTheyAreAndBitmapsCompressed)
{
    QImage img(8, 8, QImage::Format_RGB32);
    img.fill(Qt::red);
    const QString jpg = folder->file(QStringLiteral("a.jpg")), bmp = folder->file(QStringLiteral("a.bmp")),
                  bad = folder->file(QStringLiteral("a.ico"));
    const QByteArray jpeg = Jpeg::encode(img, 50);
    QFile f(jpg);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(jpeg);
    f.close();
    ASSERT_TRUE(img.save(bmp, "BMP"));
    QFile g(bad);
    ASSERT_TRUE(g.open(QIODevice::WriteOnly));
    g.write("not a picture");
    g.close();
    // Equal byte for byte: a JPEG isn't decoded and encoded again, which would cost quality each
    // time.
    EXPECT_EQ(TreatmentPictures::jpegOfFile(jpg), jpeg);
    const QByteArray fromBmp = TreatmentPictures::jpegOfFile(bmp);
    // FF D8 is the marker every JPEG begins with, so the bitmap really was converted and not
    // merely passed through.
    EXPECT_TRUE(fromBmp.startsWith("\xFF\xD8"));
    EXPECT_EQ(Jpeg::decode(fromBmp).size(), QSize(8, 8));
    EXPECT_THROW(TreatmentPictures::jpegOfFile(bad), std::runtime_error);
}

// A picture file is judged by its header: a few bytes can claim a picture that
// takes gigabytes once decoded, and a JPEG cut short decodes with what it
// lacks filled in. One that is taken is stored with its own bytes, and only
// those: what follows its end marker is no part of it.
TEST_F(PicturesTest, APictureFileTooLargeOrCutShortIsRefusedByItsHeader)
{
    const QByteArray whole = PictureBytes::jpeg(QSize(64, 48));
    const QByteArray progressive = PictureBytes::jpeg(QSize(64, 48), true);
    const QByteArray thumbnailed = PictureBytes::withThumbnail(whole);
    // Makes sure the sample suits the case that cuts it at two thirds: with a single scan, that
    // case would be no different from the plain cut.
    ASSERT_TRUE(progressive.count("\xFF\xDA") > 1); // several scans
    const QString tooLarge = QStringLiteral("图片太大（%1像素），超过了5000万像素的上限，本机不能显示！请缩小图片后再使用。");
    const QString cut = QStringLiteral("图片文件不完整（JPEG数据被截断），不能使用！");
    const QString damaged = QStringLiteral("图片文件已损坏，不能显示，不能使用！");
    const QByteArray hundred = PictureBytes::jpeg(QSize(100, 100));
    struct Case {
        const char *what;
        QByteArray bytes;
        QString refusal; // empty: stored
        QByteArray stored = {}; // empty: as it is
    };
    // The limit is 50 million pixels: 7071 × 7071 is 49,999,041 and passes, one column more gives
    // 50,006,112 and is refused. At 64 bits a pixel the limit is 25 million, so the PNG's 49.7
    // million are too many although they pass the first limit. In the last case the cut falls in
    // the main picture and the thumbnail's end marker survives, so finding some end marker doesn't
    // prove that a file is whole.
    const Case cases[] = {
        {"whole", whole, {}},
        {"progressive", progressive, {}},
        {"with a thumbnail", thumbnailed, {}},
        {"padding after the end marker", whole + QByteArray(64, '\0'), {}, whole},
        {"30 MB after the end marker", hundred + QByteArray(30 << 20, '\x55'), {}, hundred},
        {"a height of 0", PictureBytes::jpegClaiming(QSize(100, 0)), damaged},
        {"a 16-bit PNG of 49.7 million pixels", PictureBytes::pngClaiming(QSize(8100, 6136), 16),
         QStringLiteral("图片太大（8100×6136像素，每像素64位），超过了此色深2500万像素的上限，本机不能显示！"
                        "请缩小图片或另存为每像素24位后再使用。")},
        {"at the limit", PictureBytes::jpegClaiming(QSize(7071, 7071)), {}},
        {"a column over the limit", PictureBytes::jpegClaiming(QSize(7072, 7071)), tooLarge.arg(QStringLiteral("7072×7071"))},
        {"a wall", PictureBytes::jpegClaiming(QSize(10000, 10000)), tooLarge.arg(QStringLiteral("10000×10000"))},
        {"a bitmap", PictureBytes::bmpClaiming(QSize(12000, 9000)), tooLarge.arg(QStringLiteral("12000×9000"))},
        // Qt's readers give these no size, or the icon directory's 256×256.
        {"a bitmap of a wall", PictureBytes::bmpClaiming(QSize(30000, 30000)), tooLarge.arg(QStringLiteral("30000×30000"))},
        {"an icon of a wall", PictureBytes::icoClaiming(QSize(30000, 30000)), tooLarge.arg(QStringLiteral("30000×30000"))},
        {"a GIF of a wall", PictureBytes::gifClaiming(QSize(30000, 30000)), tooLarge.arg(QStringLiteral("30000×30000"))},
        {"12 bits a sample", PictureBytes::jpeg12Bit(),
         QStringLiteral("不支持每通道12位的JPEG图片，本机不能显示！请另存为普通（每通道8位）JPEG后再使用。")},
        {"cut in the scan", whole.left(whole.size() / 2), cut},
        {"only the end marker lost", whole.chopped(2), cut},
        {"progressive, cut after its first scans", progressive.left(progressive.size() * 2 / 3), cut},
        {"cut, the thumbnail's end marker left", thumbnailed.left(thumbnailed.size() - whole.size() / 2), cut},
    };
    // All cases go through one file named .jpg, also the PNG, bitmap, icon and GIF. Their kind has
    // to be told from the content, as the name says nothing true about it.
    const QString file = folder->file(QStringLiteral("picture.jpg"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QFile f(file);
        // Truncating matters because the file is used again: after the 30 MB case, a shorter one
        // would otherwise keep the old tail.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(c.bytes);
        f.close();
        QString refusal;
        QByteArray stored;
        try {
            stored = TreatmentPictures::jpegOfFile(file);
        } catch (const std::runtime_error &e) {
            refusal = QString::fromUtf8(e.what());
        }
        // Checks both directions: a refusal that was expected but didn't come, and one that came
        // for a picture that should be stored.
        EXPECT_EQ(refusal, c.refusal);
        // Compared inside EXPECT_TRUE so that a failure prints only the size and not megabytes of
        // picture bytes.
        if (c.refusal.isEmpty()) EXPECT_TRUE(stored == (c.stored.isEmpty() ? c.bytes : c.stored)) << stored.size();
    }
}

// Pictures are filed by card number: under an empty one every patient
// without a card would share them.
TEST_F(PicturesTest, ARecordWithoutACardNumberTakesNoPicturesAndListsNone)
{
    const QByteArray jpeg = Jpeg::encode(QImage(4, 4, QImage::Format_RGB32));
    // A number of blanks only must be treated like an empty one, since it would be just as much
    // shared between patients.
    for (const QString &number : {QString(), QStringLiteral("  ")}) {
        QString refusal;
        try {
            TreatmentPictures::add(server(), QStringLiteral("1"), {number, {}}, QStringLiteral("甲"), QStringLiteral("腰部"),
                                   jpeg, QDate(2026, 12, 14));
        } catch (const std::runtime_error &e) {
            refusal = QString::fromUtf8(e.what());
        }
        EXPECT_EQ(refusal, QStringLiteral("此病历没有就诊卡号，不能保存治疗图片！请先在病历中填写就诊卡号。"));
    }
    // The message alone isn't enough: the table must be empty too, so the refusal comes without a
    // row being written.
    Query count(server(), QStringLiteral("select count(*) from y_zltpb"));
    EXPECT_EQ(db::scalarInt(count.exec()), 0);
    // One filed under no number before: no record without a card shows it.
    Query(server(), QStringLiteral("insert into y_zltpb(khkh, khmc, tpbt, drq, tp) values('', '甲', '旧', :d, :tp)"))
        .bind(QStringLiteral("d"), QDate(2026, 12, 1))
        .bind(QStringLiteral("tp"), jpeg)
        .exec();
    // The row just inserted has an empty card number and would match a plain comparison. Both ways
    // of asking, by holder and by number, must return nothing without a card.
    EXPECT_TRUE(TreatmentPictures::list(server(), QStringLiteral("1"), CardHistory::Holder{QString(), {}}).isEmpty());
    EXPECT_TRUE(TreatmentPictures::list(server(), QStringLiteral("1"), QStringLiteral(" ")).isEmpty());
}

class VisitHistoryTest : public DbTest {
protected:
    void SetUp() override
    {
        // Has to come first, because the lines below already use the server database.
        DbTest::SetUp();
        // The charge lines the treatment charge writes; made here when that table is not there yet.
        if (!server().dialect().tableExists(server(), QStringLiteral("xhpzh")))
            db::createTable(server(), db::Table{QStringLiteral("xhpzh"),
                                                {db::id("xhpzhid"), db::text("xhpzh"), db::text("khkh"), db::text("khmc"),
                                                 db::text("xmmc"), db::money("xhje"), db::money("yhhje"),
                                                 db::date("dxhrq"), db::timestamp("xhrq")}});
        // One line under a record number and one under a card for the same patient, plus K2, whose
        // 30 must stay out of the totals when only the first two are asked for.
        line(QStringLiteral("BL1"), QStringLiteral("推拿"), "100", "80", QDate(2026, 12, 1));
        line(QStringLiteral("K1"), QStringLiteral("针灸"), "50", "50", QDate(2026, 12, 10));
        line(QStringLiteral("K2"), QStringLiteral("拔罐"), "30", "30", QDate(2026, 12, 10));
    }
    // Writes one charge line at 10:00 of the day, so the date and the time stamp agree. The
    // amounts must be valid numbers, as the parsed values are used without a check.
    void line(const QString &card, const QString &item, const char *gross, const char *net, const QDate &day)
    {
        Query(server(), QStringLiteral("insert into xhpzh(xhpzh, khkh, khmc, xmmc, xhje, yhhje, dxhrq, xhrq) "
                                       "values('DZ', :k, '张三', :x, :g, :n, :d, :t)"))
            .bind(QStringLiteral("k"), card)
            .bind(QStringLiteral("x"), item)
            .bind(QStringLiteral("g"), *Money::parse(QString::fromLatin1(gross)))
            .bind(QStringLiteral("n"), *Money::parse(QString::fromLatin1(net)))
            .bind(QStringLiteral("d"), day)
            .bind(QStringLiteral("t"), QDateTime(day, QTime(10, 0)))
            .exec();
    }
};

TEST_F(VisitHistoryTest, VisitsJoinRecordNumberAndCardWithTotalsAndDays)
{
    // Both numbers belong to one patient, so the lines of either are joined: 100 + 50 gives 150
    // gross, and 80 + 50 gives 130 net.
    auto all = VisitHistory::visits(server(), QStringLiteral("BL1"), QStringLiteral("K1"));
    ASSERT_EQ(all.rows.size(), 2);
    EXPECT_EQ(all.rows[0]["xmmc"], QStringLiteral("推拿"));
    EXPECT_EQ(all.gross.toString(2), QStringLiteral("150.00"));
    EXPECT_EQ(all.net.toString(2), QStringLiteral("130.00"));
    // The first day cuts off the line of the 1st; the line of the 10th remains because the last
    // day is included.
    auto late = VisitHistory::visits(server(), QStringLiteral("BL1"), QStringLiteral("K1"), QStringLiteral("2026-12-05"),
                                     QStringLiteral("2026-12-10"));
    ASSERT_EQ(late.rows.size(), 1);
    EXPECT_EQ(late.net.toString(2), QStringLiteral("50.00"));
    // Numbers without charges give no rows and totals of 0.00, so a caller can show the sums
    // without treating this case separately.
    auto none = VisitHistory::visits(server(), QStringLiteral("X"), QStringLiteral("Y"));
    EXPECT_TRUE(none.rows.isEmpty());
    EXPECT_EQ(none.gross.toString(2), QStringLiteral("0.00"));
}

TEST_F(VisitHistoryTest, HistoryNeedsBothDaysAndTakesEveryCardWhenNoneIsGiven)
{
    EXPECT_EQ(VisitHistory::history(server(), QStringLiteral("K1"), QStringLiteral("2026-12-01"), QStringLiteral("2026-12-31")).size(), 1);
    // With no card given, the lines of K1 and K2 on the 10th both count. The same day as start and
    // end covers that one day.
    EXPECT_EQ(VisitHistory::history(server(), QString(), QStringLiteral("2026-12-10"), QStringLiteral("2026-12-10")).size(), 2);
    try {
        // Here a missing day is refused, while the visits above may be asked for without days.
        VisitHistory::history(server(), QString(), QString(), QStringLiteral("2026-12-10"));
        ADD_FAILURE();
    } catch (const RecordError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("日期不能为空！"));
    }
}

} // namespace
