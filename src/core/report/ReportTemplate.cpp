/*
 * Turns a JSON template file into a checked Layout plus the names of its print tables, writes it
 * back, and builds the Document the renderer lays out. For a print, documentOf runs the chain:
 * fileOf finds the file, load and parse check it, PrintTables::read fetches the rows, and document
 * joins them to the layout. The tables must have been filled before that, which is what refill is
 * for. Table and field names are lower-cased on the way in, in parse as in PrintTables::set, and
 * the lookups between them rely on it. Problems found here are thrown as TemplateError with a
 * message for the user.
 */
#include "core/report/ReportTemplate.h"

#include "core/ProgramFolder.h"
#include "core/db/Query.h"
#include "core/db/Transaction.h"
#include "core/report/RowSource.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <algorithm>

namespace report {

namespace {

// toJson writes this mark and parse demands it exactly, so changing the text turns away templates
// already saved.
const QString kFormat = QStringLiteral("velmora-report-template");
// The newest layout of the file that parse accepts: with 1 here, a file that says 2 is refused,
// while 1 or a missing version passes.
constexpr int kVersion = 1;

[[noreturn]] void fail(const QString &file, const QString &detail)
{
    // Both texts go into one arg call, so a percent sign in the file name is not taken for the
    // next placeholder.
    throw TemplateError(QStringLiteral("报表模板文件格式错误：%1\n%2").arg(QFileInfo(file).fileName(), detail));
}

// Typed access to the JSON with a message that names the place. A missing key gives the default,
// while a value of the wrong type fails instead of being converted, so "9" in quotes is no number.
// `where` is only for the message, for example "bands[0].elements[2]".
struct Reader {
    QString file;

    double number(const QJsonObject &o, const char *key, double def, const QString &where) const
    {
        // Undefined means the key is absent. An explicit null is a different value and fails the
        // number test below; only text() takes null as absent.
        const QJsonValue v = o.value(QLatin1String(key));
        if (v.isUndefined()) return def;
        if (!v.isDouble()) fail(file, QStringLiteral("%1：%2 应为数字").arg(where, QLatin1String(key)));
        return v.toDouble();
    }
    // A number from 0 to 10000, both ends allowed. The casts to int for columns and group depend
    // on this range, since a larger double might not fit an int.
    double size(const QJsonObject &o, const char *key, double def, const QString &where) const
    {
        const double d = number(o, key, def, where);
        if (d < 0 || d > 10000) fail(file, QStringLiteral("%1：%2 超出范围").arg(where, QLatin1String(key)));
        return d;
    }
    QString text(const QJsonObject &o, const char *key, const QString &where) const
    {
        const QJsonValue v = o.value(QLatin1String(key));
        if (v.isUndefined() || v.isNull()) return QString();
        if (!v.isString()) fail(file, QStringLiteral("%1：%2 应为文字").arg(where, QLatin1String(key)));
        return v.toString();
    }
    bool flag(const QJsonObject &o, const char *key, bool def, const QString &where) const
    {
        const QJsonValue v = o.value(QLatin1String(key));
        if (v.isUndefined()) return def;
        if (!v.isBool()) fail(file, QStringLiteral("%1：%2 应为 true 或 false").arg(where, QLatin1String(key)));
        return v.toBool();
    }
    QJsonObject object(const QJsonObject &o, const char *key, const QString &where) const
    {
        const QJsonValue v = o.value(QLatin1String(key));
        if (v.isUndefined()) return {};
        if (!v.isObject()) fail(file, QStringLiteral("%1：%2 应为对象").arg(where, QLatin1String(key)));
        return v.toObject();
    }
    QJsonArray array(const QJsonObject &o, const char *key, const QString &where) const
    {
        const QJsonValue v = o.value(QLatin1String(key));
        if (v.isUndefined()) return {};
        if (!v.isArray()) fail(file, QStringLiteral("%1：%2 应为列表").arg(where, QLatin1String(key)));
        return v.toArray();
    }

    // An absent font object arrives here as an empty one and gives an empty family, size 0 and no
    // styles; parse puts a real size in place of 0 for the layout's font only.
    FontStyle font(const QJsonObject &o, const QString &where) const
    {
        FontStyle f;
        f.family = text(o, "family", where);
        f.size = size(o, "size", 0, where);
        f.bold = flag(o, "bold", false, where);
        f.italic = flag(o, "italic", false, where);
        f.underline = flag(o, "underline", false, where);
        return f;
    }
};

// The position of a name is the value of its ElementKind: parse casts the index to the enum and
// toJson indexes with the enum. A new kind must therefore be added at the same place in both.
const char *const kKinds[] = {"text", "field", "sum", "line", "frame"};

// Looks at the horizontal bits only, as the vertical ones share the same value. Left is the
// fallback, matching what parse makes of a missing or unknown word.
QString alignName(Qt::Alignment a)
{
    if (a & Qt::AlignRight) return QStringLiteral("right");
    if (a & Qt::AlignHCenter) return QStringLiteral("center");
    return QStringLiteral("left");
}

// Centre is the fallback here, so a value without a vertical bit is written as parse would read a
// missing one.
QString valignName(Qt::Alignment a)
{
    if (a & Qt::AlignTop) return QStringLiteral("top");
    if (a & Qt::AlignBottom) return QStringLiteral("bottom");
    return QStringLiteral("center");
}

// Writes the letters in the fixed order l, t, r, b: left and bottom together give "lb". parse
// looks for each letter by itself, so the order has no meaning when read.
QString bordersName(int b)
{
    QString s;
    if (b & LeftBorder) s += u'l';
    if (b & TopBorder) s += u't';
    if (b & RightBorder) s += u'r';
    if (b & BottomBorder) s += u'b';
    return s;
}

// Leaves out what equals the reader's default. An element with no font of its own gives an empty
// object, by which toJson knows to write no font key.
QJsonObject fontJson(const FontStyle &f)
{
    QJsonObject o;
    if (!f.family.isEmpty()) o.insert(QStringLiteral("family"), f.family);
    if (f.size > 0) o.insert(QStringLiteral("size"), f.size);
    if (f.bold) o.insert(QStringLiteral("bold"), true);
    if (f.italic) o.insert(QStringLiteral("italic"), true);
    if (f.underline) o.insert(QStringLiteral("underline"), true);
    return o;
}

// Numeric cells reach the sort as text, and as text "10" comes before "9". Whatever reads as a
// number is compared as a double, so 9 comes before 10; other values are compared as they are.
QVariant sortKey(const QVariant &v)
{
    bool ok = false;
    const double d = v.toString().toDouble(&ok);
    return ok ? QVariant(d) : v;
}

} // namespace

// read and refill join the table name into their SQL, where a name cannot be bound as a parameter,
// so both must ask here first. A new print table has to be added to this list before a template
// can name it.
bool PrintTables::isPrintTable(const QString &name)
{
    const QString n = name.toLower();
    return n == u"tb_khb" || n == u"tb_mxb" || n == u"y_dzblb";
}

PrintTables PrintTables::read(db::Database &local, const QStringList &tables)
{
    PrintTables out;
    for (const QString &t : tables) {
        // The name is one of the fixed print tables, never a text from outside.
        if (!isPrintTable(t)) throw TemplateError(QStringLiteral("报表模板引用了未知的数据表：%1").arg(t));
        // The query must have run before fromQuery, which takes the column names from the result
        // and then steps through its rows.
        db::Query q(local, QStringLiteral("select * from ") + t.toLower());
        q.exec();
        const QList<QVariantMap> list = RecordRows::fromQuery(q).maps();
        out.set(t, list);
    }
    return out;
}

void PrintTables::refill(db::Database &local, const QStringList &tables, const std::function<void()> &fill)
{
    // The deletes and the writes of `fill` belong to this one transaction, so `fill` has to write
    // through the same `local`. An exception from the name check or from `fill` skips the commit
    // at the end.
    db::Transaction t(local);
    for (const QString &table : tables) {
        // The name is one of the fixed print tables, never a text from outside.
        if (!isPrintTable(table)) throw TemplateError(QStringLiteral("未知的打印数据表：%1").arg(table));
        db::Query(local, QStringLiteral("delete from ") + table.toLower()).exec();
    }
    fill();
    t.commit();
}

// Replaces the rows held for the table. Field names are lower-cased because document() looks them
// up with the lower-cased link and order; of two names that differ only in case, the later one in
// the map's order stays.
void PrintTables::set(const QString &table, const QList<QVariantMap> &rows)
{
    QList<QVariantMap> lowered;
    for (const QVariantMap &r : rows) {
        QVariantMap m;
        for (auto it = r.begin(); it != r.end(); ++it) m.insert(it.key().toLower(), it.value());
        lowered.append(m);
    }
    tables_.insert(table.toLower(), lowered);
}

QString ReportTemplate::fileOf(const QString &name)
{
    // A plain name keeps the result directly inside the report folder: "a.json" passes, while
    // "sub/a.json", "..\a.json", ".a" and an empty name are refused.
    if (name.isEmpty() || name.contains(u'/') || name.contains(u'\\') || name.startsWith(u'.'))
        throw TemplateError(QStringLiteral("报表模板文件名无效：%1").arg(name));
    return ProgramFolder::file(QStringLiteral("report/") + name);
}

ReportTemplate ReportTemplate::load(const QString &fileName)
{
    QFile f(fileName);
    // Tested apart from open so that the user is told a missing file from one that cannot be read.
    if (!f.exists()) throw TemplateError(QStringLiteral("报表模板文件不存在：%1").arg(fileName));
    if (!f.open(QIODevice::ReadOnly)) throw TemplateError(QStringLiteral("无法读取报表模板文件：%1").arg(fileName));
    return parse(f.readAll(), fileName);
}

// Works on the bytes alone; `fileName` serves only the messages and may be empty. The first
// problem throws, so a caller gets a whole template or none.
ReportTemplate ReportTemplate::parse(const QByteArray &json, const QString &fileName)
{
    QJsonParseError err;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &err);
    if (err.error != QJsonParseError::NoError)
        fail(fileName, QStringLiteral("第 %1 个字符处：%2").arg(err.offset).arg(err.errorString()));
    if (!doc.isObject()) fail(fileName, QStringLiteral("不是报表模板"));
    const QJsonObject root = doc.object();
    const Reader rd{fileName};
    if (rd.text(root, "format", QString()) != kFormat) fail(fileName, QStringLiteral("不是报表模板"));
    if (rd.number(root, "version", 0, QString()) > kVersion) fail(fileName, QStringLiteral("模板版本比本程序新"));

    ReportTemplate t;
    Layout &l = t.layout;
    l.title = rd.text(root, "title", QString());
    l.printIfEmpty = rd.flag(root, "printIfEmpty", false, QString());
    // The range check comes first, then the cast drops the fraction: 2.9 gives 2 columns, and 0 or
    // 0.5 ends as 1 through the next line.
    l.columns = int(rd.size(root, "columns", 1, QString()));
    if (l.columns < 1) l.columns = 1;
    l.columnGap = rd.size(root, "columnGap", 0, QString());
    l.font = rd.font(rd.object(root, "font", QString()), QStringLiteral("font"));
    // The layout's font must have a size, so a missing one or 0 becomes 9.
    if (l.font.size <= 0) l.font.size = 9;

    const QString pageWhere = QStringLiteral("page");
    const QJsonObject page = rd.object(root, "page", pageWhere);
    // Lower-cased because toJson writes "A4" and "B5" in capitals. The orientation and unit words
    // below are compared as written.
    const QString paper = rd.text(page, "paper", pageWhere).toLower();
    if (paper.isEmpty() || paper == u"a4") l.page.paper = Paper::A4;
    else if (paper == u"b5") l.page.paper = Paper::B5;
    else if (paper == u"custom") {
        l.page.paper = Paper::Custom;
        // A width or height left out reads as 0 and is then caught by the 10 millimetre minimum,
        // so custom paper needs both.
        l.page.customSizeMm = QSizeF(rd.size(page, "width", 0, pageWhere), rd.size(page, "height", 0, pageWhere));
        if (l.page.customSizeMm.width() < 10 || l.page.customSizeMm.height() < 10)
            fail(fileName, QStringLiteral("自定义纸张的宽度和高度至少 10 毫米"));
    } else fail(fileName, QStringLiteral("未知纸张：%1").arg(paper));
    const QString orient = rd.text(page, "orientation", pageWhere);
    if (orient.isEmpty() || orient == u"portrait") l.page.orientation = Orientation::Portrait;
    else if (orient == u"landscape") l.page.orientation = Orientation::Landscape;
    else fail(fileName, QStringLiteral("未知纸张方向：%1").arg(orient));
    const QString unit = rd.text(page, "unit", pageWhere);
    if (unit.isEmpty() || unit == u"mm") l.page.unit = Unit::Millimetre;
    else if (unit == u"px") l.page.unit = Unit::Pixel;
    else fail(fileName, QStringLiteral("未知单位：%1").arg(unit));
    const QJsonObject margins = rd.object(page, "margins", pageWhere);
    // A margin left out becomes 10; a page without margins has to say 0 for each side.
    l.page.top = rd.size(margins, "top", 10, pageWhere);
    l.page.bottom = rd.size(margins, "bottom", 10, pageWhere);
    l.page.left = rd.size(margins, "left", 10, pageWhere);
    l.page.right = rd.size(margins, "right", 10, pageWhere);

    const QJsonObject data = rd.object(root, "data", QStringLiteral("data"));
    // The link and order are field names and must be in lower case too, to match the keys
    // PrintTables::set makes.
    t.master = rd.text(data, "master", QStringLiteral("data")).toLower();
    t.detail = rd.text(data, "detail", QStringLiteral("data")).toLower();
    t.link = rd.text(data, "link", QStringLiteral("data")).toLower();
    t.order = rd.text(data, "order", QStringLiteral("data")).toLower();
    for (const QString &table : {t.master, t.detail})
        if (!table.isEmpty() && !PrintTables::isPrintTable(table))
            fail(fileName, QStringLiteral("未知的数据表：%1").arg(table));
    // Without a link there is no telling which detail rows belong to a master row. The order may
    // be missing; the lines then stay as they were read.
    if (!t.detail.isEmpty() && (t.master.isEmpty() || t.link.isEmpty()))
        fail(fileName, QStringLiteral("明细数据需要主表和连接字段"));
    // The rows that document() puts in each section: the detail's when there is one, otherwise the
    // master's.
    l.dataset = t.detail.isEmpty() ? t.master : t.detail;

    // Must come before the bands, whose group numbers are checked against this list. The position
    // in the list is the group's number.
    for (const QJsonValue &g : rd.array(root, "groups", QStringLiteral("groups"))) {
        if (!g.isString() || g.toString().isEmpty()) fail(fileName, QStringLiteral("groups 应为字段名列表"));
        l.groups.append({g.toString()});
    }

    const QJsonArray bands = rd.array(root, "bands", QStringLiteral("bands"));
    for (int bi = 0; bi < bands.size(); ++bi) {
        const QString where = QStringLiteral("bands[%1]").arg(bi);
        if (!bands.at(bi).isObject()) fail(fileName, QStringLiteral("%1 应为对象").arg(where));
        const QJsonObject bo = bands.at(bi).toObject();
        Band b;
        // Leaves the kind in b.kind, which the group check below needs.
        if (!bandKindFromName(rd.text(bo, "kind", where), &b.kind))
            fail(fileName, QStringLiteral("%1：未知区域 %2").arg(where, rd.text(bo, "kind", where)));
        b.height = rd.size(bo, "height", 0, where);
        b.group = int(rd.size(bo, "group", 0, where));
        b.firstPageOnly = rd.flag(bo, "firstPageOnly", false, where);
        const bool groupBand = b.kind == BandKind::GroupHeader || b.kind == BandKind::GroupChild
                               || b.kind == BandKind::GroupFooter;
        // Groups count from 0: with two groups, 0 and 1 pass and 2 fails. In a template without
        // groups even the default 0 fails. Other kinds of band are not checked.
        if (groupBand && b.group >= l.groups.size()) fail(fileName, QStringLiteral("%1：没有这个分组").arg(where));
        const QJsonArray elements = rd.array(bo, "elements", where);
        for (int ei = 0; ei < elements.size(); ++ei) {
            const QString ew = QStringLiteral("%1.elements[%2]").arg(where).arg(ei);
            if (!elements.at(ei).isObject()) fail(fileName, QStringLiteral("%1 应为对象").arg(ew));
            const QJsonObject eo = elements.at(ei).toObject();
            Element e;
            const QString kind = rd.text(eo, "kind", ew);
            const auto *k = std::find_if(std::begin(kKinds), std::end(kKinds),
                                         [&](const char *n) { return kind == QLatin1String(n); });
            if (k == std::end(kKinds)) fail(fileName, QStringLiteral("%1：未知元素 %2").arg(ew, kind));
            // The kind has to be known before the rest is read: the sign check, the default of
            // `expand` and the test for an empty field name depend on it.
            e.kind = ElementKind(k - std::begin(kKinds));
            e.name = rd.text(eo, "name", ew);
            // Lines may run backwards, so only sizes of boxes must be positive.
            e.rect = QRectF(rd.number(eo, "x", 0, ew), rd.number(eo, "y", 0, ew), rd.number(eo, "w", 0, ew),
                            rd.number(eo, "h", 0, ew));
            if (e.kind != ElementKind::Line && (e.rect.width() < 0 || e.rect.height() < 0))
                fail(fileName, QStringLiteral("%1：宽度和高度不能为负").arg(ew));
            e.text = rd.text(eo, "text", ew);
            e.mask = rd.text(eo, "mask", ew);
            e.expand = rd.flag(eo, "expand", e.kind == ElementKind::Text, ew);
            e.font = rd.font(rd.object(eo, "font", ew), ew);
            const QString align = rd.text(eo, "align", ew);
            const QString valign = rd.text(eo, "valign", ew);
            // Unlike paper or unit, an unknown word here is no error: it falls back to left, and
            // to centre for the vertical.
            Qt::Alignment a = align == u"right" ? Qt::AlignRight : align == u"center" ? Qt::AlignHCenter : Qt::AlignLeft;
            a |= valign == u"top" ? Qt::AlignTop : valign == u"bottom" ? Qt::AlignBottom : Qt::AlignVCenter;
            e.align = a;
            e.wrap = rd.flag(eo, "wrap", false, ew);
            e.fixedHeight = rd.flag(eo, "fixedHeight", false, ew);
            const QString borders = rd.text(eo, "borders", ew);
            // Letters may come in any order and others are ignored: "br" and "rb" both give the
            // right and bottom borders.
            e.borders = (borders.contains(u'l') ? LeftBorder : 0) | (borders.contains(u't') ? TopBorder : 0)
                        | (borders.contains(u'r') ? RightBorder : 0) | (borders.contains(u'b') ? BottomBorder : 0);
            e.lineWidth = rd.size(eo, "lineWidth", 0, ew);
            // A field or a sum keeps its field name in `text`, so an empty one would have nothing
            // to look up. Other kinds may leave it empty.
            if ((e.kind == ElementKind::Field || e.kind == ElementKind::Sum) && e.text.isEmpty())
                fail(fileName, QStringLiteral("%1：字段名不能为空").arg(ew));
            b.elements.append(e);
        }
        l.bands.append(b);
    }
    return t;
}

// The counterpart of parse. Several values are left out when they equal the default parse gives a
// missing key, so a default changed there changes how saved files read, and the condition here
// must change with it.
QByteArray ReportTemplate::toJson() const
{
    const Layout &l = layout;
    QJsonObject root;
    root.insert(QStringLiteral("format"), kFormat);
    root.insert(QStringLiteral("version"), kVersion);
    root.insert(QStringLiteral("title"), l.title);
    root.insert(QStringLiteral("printIfEmpty"), l.printIfEmpty);
    // The gap is written only along with more than one column; for a single column it is dropped.
    if (l.columns > 1) {
        root.insert(QStringLiteral("columns"), l.columns);
        root.insert(QStringLiteral("columnGap"), l.columnGap);
    }
    root.insert(QStringLiteral("font"), fontJson(l.font));

    QJsonObject page;
    page.insert(QStringLiteral("paper"), l.page.paper == Paper::A4   ? QStringLiteral("A4")
                                         : l.page.paper == Paper::B5 ? QStringLiteral("B5")
                                                                     : QStringLiteral("custom"));
    if (l.page.paper == Paper::Custom) {
        page.insert(QStringLiteral("width"), l.page.customSizeMm.width());
        page.insert(QStringLiteral("height"), l.page.customSizeMm.height());
    }
    page.insert(QStringLiteral("orientation"),
                l.page.orientation == Orientation::Landscape ? QStringLiteral("landscape") : QStringLiteral("portrait"));
    page.insert(QStringLiteral("unit"), l.page.unit == Unit::Pixel ? QStringLiteral("px") : QStringLiteral("mm"));
    page.insert(QStringLiteral("margins"), QJsonObject{{QStringLiteral("top"), l.page.top},
                                                       {QStringLiteral("bottom"), l.page.bottom},
                                                       {QStringLiteral("left"), l.page.left},
                                                       {QStringLiteral("right"), l.page.right}});
    root.insert(QStringLiteral("page"), page);

    QJsonObject data{{QStringLiteral("master"), master}};
    // The link and order have a use only with a detail table, so they are not saved without one.
    if (!detail.isEmpty()) {
        data.insert(QStringLiteral("detail"), detail);
        data.insert(QStringLiteral("link"), link);
        data.insert(QStringLiteral("order"), order);
    }
    root.insert(QStringLiteral("data"), data);
    if (!l.groups.isEmpty()) {
        QJsonArray groups;
        for (const Group &g : l.groups) groups.append(g.field);
        root.insert(QStringLiteral("groups"), groups);
    }

    QJsonArray bands;
    for (const Band &b : l.bands) {
        QJsonObject bo{{QStringLiteral("kind"), bandKindName(b.kind)}, {QStringLiteral("height"), b.height}};
        // Group 0 is what parse takes for a missing group, so it needs no key.
        if (b.group) bo.insert(QStringLiteral("group"), b.group);
        if (b.firstPageOnly) bo.insert(QStringLiteral("firstPageOnly"), true);
        QJsonArray elements;
        for (const Element &e : b.elements) {
            QJsonObject eo{{QStringLiteral("kind"), QLatin1String(kKinds[int(e.kind)])},
                           {QStringLiteral("x"), e.rect.x()},
                           {QStringLiteral("y"), e.rect.y()},
                           {QStringLiteral("w"), e.rect.width()},
                           {QStringLiteral("h"), e.rect.height()}};
            if (!e.name.isEmpty()) eo.insert(QStringLiteral("name"), e.name);
            // A line or a frame is saved with its box, name and line width only; text, font,
            // alignment and borders are not written for these two.
            if (e.kind != ElementKind::Line && e.kind != ElementKind::Frame) {
                eo.insert(QStringLiteral("text"), e.text);
                if (!e.mask.isEmpty()) eo.insert(QStringLiteral("mask"), e.mask);
                // A text element expands unless told otherwise, so only the false is worth a key.
                if (e.kind == ElementKind::Text && !e.expand) eo.insert(QStringLiteral("expand"), false);
                const QJsonObject f = fontJson(e.font);
                if (!f.isEmpty()) eo.insert(QStringLiteral("font"), f);
                eo.insert(QStringLiteral("align"), alignName(e.align));
                if (valignName(e.align) != u"center") eo.insert(QStringLiteral("valign"), valignName(e.align));
                if (e.wrap) eo.insert(QStringLiteral("wrap"), true);
                if (e.fixedHeight) eo.insert(QStringLiteral("fixedHeight"), true);
                if (e.borders) eo.insert(QStringLiteral("borders"), bordersName(e.borders));
            }
            if (e.lineWidth > 0) eo.insert(QStringLiteral("lineWidth"), e.lineWidth);
            elements.append(eo);
        }
        bo.insert(QStringLiteral("elements"), elements);
        bands.append(bo);
    }
    root.insert(QStringLiteral("bands"), bands);
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

// QSaveFile writes to a temporary file and puts it in place at commit, so a write that fails
// leaves an earlier template as it was. The result of mkpath is not looked at: if the folder could
// not be made, open fails and the same error is thrown.
void ReportTemplate::save(const QString &fileName) const
{
    QDir().mkpath(QFileInfo(fileName).absolutePath());
    QSaveFile f(fileName);
    if (!f.open(QIODevice::WriteOnly) || f.write(toJson()) < 0 || !f.commit())
        throw TemplateError(QStringLiteral("无法保存报表模板文件：%1").arg(fileName));
}

// Master first, then detail. read takes this list as it is, so a template without a detail table
// loads only its master.
QStringList ReportTemplate::tables() const
{
    QStringList t;
    if (!master.isEmpty()) t << master;
    if (!detail.isEmpty()) t << detail;
    return t;
}

Document ReportTemplate::document(const PrintTables &data) const
{
    Document doc;
    doc.title = layout.title;
    // One copy of the layout is shared by the sections. It is separate from the template, so the
    // document stays valid when the template is changed or gone, as in documentOf, where it is a
    // local.
    auto shared = std::make_shared<const Layout>(layout);
    const QList<QVariantMap> masters = data.rows(master);
    // Master alone gives one section even when the table is empty; it then holds no rows.
    if (detail.isEmpty()) {
        doc.sections.append(Section{shared, std::make_shared<RecordRows>(masters), {}});
        return doc;
    }
    const QList<QVariantMap> details = data.rows(detail);
    // One section per master row, also for one without lines; an empty master table gives a
    // document with no sections. Three master rows give three sections, each with its own lines.
    for (const QVariantMap &m : masters) {
        const QVariant key = m.value(link);
        QList<QVariantMap> lines;
        // The keys are compared as text, because the two tables may hold the same key in different
        // types: a number 12 matches the text "12", but "012" does not.
        for (const QVariantMap &d : details)
            if (d.value(link).toString() == key.toString()) lines.append(d);
        // A stable sort keeps lines with an equal order value in the order they were read.
        if (!order.isEmpty())
            std::stable_sort(lines.begin(), lines.end(), [&](const QVariantMap &a, const QVariantMap &b) {
                return QVariant::compare(sortKey(a.value(order)), sortKey(b.value(order))) == QPartialOrdering::Less;
            });
        // The section's own values carry the table name in front, such as "tb_khb.zdjh", so a
        // master field is not mixed up with a detail field of the same name.
        QVariantMap values;
        for (auto it = m.begin(); it != m.end(); ++it) values.insert(master + u'.' + it.key(), it.value());
        doc.sections.append(Section{shared, std::make_shared<RecordRows>(lines), values});
    }
    return doc;
}

// Lower-cases the binding's names as parse does, so a new template and one loaded from a file
// compare alike. It places no elements, and documentOf refuses a template while its bands hold
// none.
ReportTemplate ReportTemplate::blank(const PrintBinding &b)
{
    ReportTemplate t;
    t.master = b.master.toLower();
    t.detail = b.detail.toLower();
    t.link = b.link.toLower();
    t.order = b.order.toLower();
    t.layout.dataset = t.detail.isEmpty() ? t.master : t.detail;
    // Without a detail table one tall band takes the whole record; with one, the detail band is a
    // single low row between headers and a summary.
    if (t.detail.isEmpty()) {
        t.layout.addBand(BandKind::Detail, 60);
    } else {
        t.layout.addBand(BandKind::PageHeader, 20);
        t.layout.addBand(BandKind::ColumnHeader, 6);
        t.layout.addBand(BandKind::Detail, 6);
        t.layout.addBand(BandKind::Summary, 12);
    }
    return t;
}

std::optional<Document> ReportTemplate::documentOf(db::Database &local, const QString &name, const PrintBinding &b)
{
    const QString file = fileOf(name);
    if (!QFileInfo::exists(file)) return std::nullopt;
    const ReportTemplate t = load(file);
    // Makes the error but does not throw it, so that each exit stays visible as a throw where it
    // happens.
    const auto unfit = [&](const QString &why) {
        return TemplateError(QStringLiteral("报表模板文件不适合这次打印：%1\n%2").arg(QFileInfo(file).fileName(), why));
    };
    // The master must be the same. The detail may be missing from the template, which then prints
    // the master's fields only; if named, it must be the one this print fills. The link and order
    // are not compared: a wrong link shows up below when no line is found.
    const bool sameTables = t.master == b.master.toLower() && (t.detail.isEmpty() || t.detail == b.detail.toLower());
    if (!sameTables) {
        const QString wanted = b.detail.isEmpty() ? b.master : b.master + u'/' + b.detail;
        throw unfit(QStringLiteral("模板读取的数据表是 %1，这次打印的是 %2").arg(t.tables().join(u'/'), wanted.toLower()));
    }
    // Asked before the tables are read, so a template with nothing on it is turned away without a
    // query.
    const bool anything = std::any_of(t.layout.bands.begin(), t.layout.bands.end(),
                                      [](const Band &band) { return !band.elements.isEmpty(); });
    if (!anything) throw unfit(QStringLiteral("模板中没有可打印的内容"));
    const PrintTables data = PrintTables::read(local, t.tables());
    Document doc = t.document(data);
    if (!t.detail.isEmpty()) {
        // Lines there are, and the link finds none of them.
        int linked = 0;
        // Counts the lines over the sections together: one master row without lines is no error as
        // long as another has some.
        for (const Section &s : doc.sections) linked += s.rows ? s.rows->rowCount() : 0;
        // An empty detail table is accepted, since there was nothing to link. With five detail
        // rows and none of them in a section, the print is refused instead of coming out without
        // its lines.
        if (linked == 0 && !data.rows(t.detail).isEmpty())
            throw unfit(QStringLiteral("模板的连接字段 %1 找不到明细数据").arg(t.link));
    }
    return doc;
}

} // namespace report
