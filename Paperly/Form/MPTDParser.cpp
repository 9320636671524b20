#include "MPTDParser.h"

#include "FormCheckmarkBlock.h"
#include "FormDateBlock.h"
#include "FormFile.h"
#include "FormLayout.h"
#include "FormNumberBlock.h"
#include "FormRadioGroupBlock.h"
#include "FormTextBlock.h"
#include "MPTDNames.h"
#include "PTDNames.h"
#include "PTDParser.h"
#include "ParsedFiles.h"
#include "QwMessages.h"
#include "ShellLayoutSupport.h"
#include "XmlDom.h"
#include "XmlMessages.h"

#include "DateFormat.h"

#include "ERRORS.h"
#include "Exceptions.h"

#include <string>

using NObj::CArray;
using NObj::CPtr;
using NObj::CUnicodeString;
using Xml::CXmlNode;
using Xml::CXmlNodeList;

NObj::CError ERR_CANT_LOAD_MPTD_FILE(u"ERR_CANT_LOAD_MPTD_FILE", 0);
NObj::CError ERR_INCORRECT_MPTD_VERSION_CODE(u"ERR_INCORRECT_MPTD_VERSION_CODE", 1);
NObj::CError ERR_QW_MPTD_VERSION_TO_HIGH(u"ERR_QW_MPTD_VERSION_TO_HIGH", 0);
NObj::CError ERR_QW_FORM_DEF_TO_HIGH(u"ERR_QW_FORM_DEF_TO_HIGH", 0);
NObj::CError ERR_INCORRECT_VB_VERSION_CODE(u"ERR_INCORRECT_VB_VERSION_CODE", 1);
NObj::CError ERR_QW_VB_VERSION_TO_HIGH(u"ERR_QW_VB_VERSION_TO_HIGH", 0);
NObj::CError ERR_QW_INVALID_MPTD_FORM_RESOLUTION(u"ERR_QW_INVALID_MPTD_FORM_RESOLUTION", 0);
NObj::CError ERR_QW_INCORRECT_MPTD_PAGES_COUNT(u"ERR_QW_INCORRECT_MPTD_PAGES_COUNT", 0);
NObj::CError ERR_QW_UNKNOWN_LAYOUT_TYPE(u"ERR_QW_UNKNOWN_LAYOUT_TYPE", 0);

namespace {

CUnicodeString Name(const char16_t* name)
{
    return CUnicodeString(name);
}

CXmlNode Tag(const CXmlNode& node, const char16_t* name)
{
    return GetTag(node, Name(name));
}

CUnicodeString Text(const CXmlNode& node, const char16_t* name)
{
    return GetTagText(node, Name(name));
}

CUnicodeString NodeText(const CXmlNode& node)
{
    return Unicode(DomCall([&] { return node.Text(); }));
}

CUnicodeString Attribute(const CXmlNode& node, const char16_t* name)
{
    return GetAttribute(node, Name(name));
}

CUnicodeString OptionalAttribute(const CXmlNode& node, const char16_t* name)
{
    return HasAttribute(node, Name(name)) ? Attribute(node, name) : CUnicodeString();
}

// ---------------------------------------------------------------- fields

void ReadTextFormat(const CXmlNode& node, IFormatInfo* format)
{
    const CXmlNode text = Tag(node, Mptd::TextFormat);
    format->SetFontName(Text(text, Mptd::FontName));
    const int32_t size = GetTagInt(text, Name(Mptd::FontSize));
    if (size <= 0)
        NObj::GenerateCheck(ERR_XML_INVALID_TAG_VALUE, Mptd::FontSize, NObj::UnicodeStr(size).Ptr());
    format->SetFontSize(size);
    static constexpr struct {
        const char16_t* name;
        int32_t bit;
    } styles[] = {{Mptd::IsFontBold, FORMAT_BOLD},
                  {Mptd::IsFontItalic, FORMAT_ITALIC},
                  {Mptd::IsFontUnderline, FORMAT_UNDERLINE},
                  {Mptd::IsFontStrikeout, FORMAT_STRIKEOUT},
                  {Mptd::AutoSizeFont, FORMAT_AUTOSIZE_FONT}};
    for (const auto& style : styles)
        format->SetAttributes(style.bit, GetTagBool(text, Name(style.name)) ? style.bit : 0);
    format->SetHorizontalAlignment(HorizontalAlignmentCode(Text(node, Mptd::HorizontalAlignment)));
    format->SetVerticalAlignment(VerticalAlignmentCode(Text(node, Mptd::VerticalAlignment)));
}

void ReadCommon(const CXmlNode& node, IBlock* block)
{
    NObj::CRect box;
    GetTagRect(node, box);
    SetFieldBox(block, box, Mptd::Rect);
    block->SetName(Attribute(node, Mptd::FieldName));
    block->SetComment(OptionalAttribute(node, Mptd::Comment));
    block->SetSettingName(OptionalAttribute(node, Mptd::SettingName));
    if (!Attribute(node, Mptd::ReferedPTDItem).IsEmpty())
        block->SetId(GetAttributeUnsigned(node, Name(Mptd::ReferedPTDItem)));
    block->SetRequired(GetTagBool(node, Name(Mptd::IsRequired)));
    block->SetReadOnly(GetTagBool(node, Name(Mptd::IsReadOnly)));
}

void ReadMarkingAndFormat(const CXmlNode& node, IBlock* block)
{
    IFormatInfo* format = dynamic_cast<IFormatInfo*>(block);
    NOBJ_ASSERT(format != nullptr);
    const CXmlNode marking = Tag(node, Mptd::FieldMarking);
    const int32_t rows = GetAttributeInt(marking, Name(Mptd::RowsCount));
    format->SetRowsCount(rows);
    format->SetHasMultipleRows(rows > 1);
    format->SetHasCellsMarking(GetAttributeBool(marking, Name(Mptd::HasCellsMarking)));
    format->SetCellsInRowCount(GetAttributeInt(marking, Name(Mptd::CellsInRowCount)));
    ReadTextFormat(node, format);
}

void ReadList(const CXmlNode& node, IBlock* block)
{
    IFormListBlock* list = dynamic_cast<IFormListBlock*>(block);
    NOBJ_ASSERT(list != nullptr);
    const int mode = UseListModeCode(Text(node, Mptd::UseListPropperties));
    CStrings items;
    for (const CXmlNode& item : SelectAll(Tag(node, Mptd::ListItems), Mptd::ListItem)) {
        CUnicodeString entry = NodeText(item);
        const CUnicodeString display = OptionalAttribute(item, Mptd::DisplayName);
        if (!display.IsEmpty() && display != entry)
            entry += u";" + display;
        items.Add(entry);
    }
    list->SetListItems(items);
    list->SetUseListMode(mode);
}

void ReadDateFormat(const CXmlNode& node, IFormDateBlock* date)
{
    CXmlNode separatorNode;
    try {
        separatorNode = Tag(node, Mptd::DateSeparator);
    } catch (NObj::CException* e) {
        e->Delete();
    }
    const CUnicodeString format = Text(node, Mptd::DateFormat);
    if (separatorNode.IsNull()) {
        // Older packages hold the pattern itself.
        date->SetDateFormat(format);
        return;
    }
    CUnicodeString separator = GetTagText(separatorNode);
    if (separator.IsEmpty() || separator == u"\u2013")
        separator = u"-";
    const int yearSize = GetTagInt(node, Name(Mptd::DateYearSize));
    date->SetDateFormat(DateFormatToPattern(CDateFormatInfo(DateFormatCode(format), yearSize, separator)));
}

CPtr<IBlock> ReadField(const CXmlNode& node, const CUnicodeString& type)
{
    int kind = -1;
    if (type == Mptd::TypeText)
        kind = BLOCK_TEXT;
    else if (type == Mptd::TypeDecimal)
        kind = BLOCK_NUMBER;
    else if (type == Mptd::TypeDate)
        kind = BLOCK_DATE;
    else if (type == Mptd::TypeCheckmark)
        kind = BLOCK_CHECKMARK;
    else
        NObj::GenerateCheck(ERR_XML_INVALID_ATTRIBUTE_VALUE, Mptd::DataType, type.Ptr());
    CPtr<IBlock> block = CreateBlockOfKind(kind, nullptr);
    ReadCommon(node, block);
    if (kind == BLOCK_CHECKMARK) {
        dynamic_cast<IFormCheckmarkBlock*>(block.Get())
            ->SetSymbol(CheckmarkSymbolCode(Text(node, Mptd::CheckmarkSymbol)));
        return block;
    }
    ReadMarkingAndFormat(node, block);
    if (kind == BLOCK_TEXT) {
        ReadList(node, block);
        try {
            dynamic_cast<IFormTextBlock*>(block.Get())->SetUseUppercase(GetTagBool(node, Name(Mptd::UseUppercase)));
        } catch (NObj::CException* e) {
            e->Delete(); // the field keeps its default
        }
    } else if (kind == BLOCK_NUMBER) {
        ReadList(node, block);
        IFormNumberBlock* number = dynamic_cast<IFormNumberBlock*>(block.Get());
        number->SetDecimalPlaces(GetTagInt(node, Name(Mptd::DecimalPlaces)));
        number->SetDecimalSeparator(Text(node, Mptd::DecimalSeparator));
        number->SetShowSeparator(GetTagBool(node, Name(Mptd::ShowSeparator)));
        number->SetMinValue(Text(node, Mptd::MinValue));
        number->SetMaxValue(Text(node, Mptd::MaxValue));
    } else {
        IFormDateBlock* date = dynamic_cast<IFormDateBlock*>(block.Get());
        ReadDateFormat(node, date);
        date->SetShowSeparator(GetTagBool(node, Name(Mptd::ShowSeparator)));
        date->SetMinValue(ParseIsoDate(Text(node, Mptd::MinValue)));
        date->SetMaxValue(ParseIsoDate(Text(node, Mptd::MaxValue)));
    }
    return block;
}

// Radio groups come after every other field, so their members are there
// whatever the order in the file.
void ReadFields(const CXmlNode& node, ILayout* layout)
{
    IBlocks* blocks = layout->GetBlocks();
    const CXmlNodeList fields = SelectAll(Tag(node, Mptd::FieldDataDefs), Mptd::FieldDataDef);
    for (const CXmlNode& field : fields) {
        const CUnicodeString type = Attribute(field, Mptd::DataType);
        if (type != Mptd::TypeRadiogroup)
            blocks->InsertCopy(ReadField(field, type), blocks->Size());
    }
    for (const CXmlNode& field : fields) {
        if (Attribute(field, Mptd::DataType) != Mptd::TypeRadiogroup)
            continue;
        const CPtr<IBlock> prototype = CreateBlockOfKind(BLOCK_RADIO_GROUP, nullptr);
        ReadCommon(field, prototype);
        IBlock* inserted = blocks->InsertCopy(prototype, blocks->Size());
        IFormRadioGroupBlock* group = dynamic_cast<IFormRadioGroupBlock*>(inserted);
        for (const CXmlNode& item : SelectAll(Tag(field, Mptd::RadiogroupItems), Mptd::RadiogroupItem))
            AddRadioGroupItemByName(blocks, group, NodeText(item));
    }
}

// ---------------------------------------------------------------- pages

void ReadPageDef(const CXmlNode& node, CPageDef& pageDef)
{
    try {
        pageDef.SetDefOccur(GetAttributeInt(node, Name(Mptd::DefOccur)));
    } catch (NObj::CException* e) {
        e->Delete(); // the default occurrence stays
    }
    pageDef.SetMinOccur(GetAttributeInt(node, Name(Mptd::MinOccur)));
    pageDef.SetMaxOccur(GetAttributeInt(node, Name(Mptd::MaxOccur)));

    const CXmlNode layoutDef = Tag(node, Mptd::PageLayoutDef);
    const CUnicodeString layoutType = Attribute(layoutDef, Mptd::LayoutType);
    CUnicodeString ptdText, imagePath;
    int kind = PTD_IMAGE_TIFF;
    int resolution = 0;
    if (layoutType == Mptd::LayoutTypePtd) {
        const CXmlNode ptd = Tag(Tag(layoutDef, Mptd::PTDDef), Mptd::PTD);
        ptdText = Unicode(DomCall([&] { return ptd.Xml(); }));
        PTDParser parser;
        parser.LoadXml(ptdText);
        resolution = parser.GetResolution();
        parser.GetPageImage(imagePath, kind);
    } else if (layoutType == Mptd::LayoutTypeImage) {
        const CXmlNode image = Tag(layoutDef, Mptd::TiffImage);
        imagePath = HexTextToTempFile(image, GetAttributeInt(image, Name(Mptd::TiffSize)), Mptd::TiffImage);
    } else {
        NObj::GenerateCheck(ERR_QW_UNKNOWN_LAYOUT_TYPE);
    }
    const CPtr<CImageSource> source = OpenPageImage(imagePath, kind);
    if (kind == PTD_IMAGE_TIFF)
        resolution = PageResolutionOf(*source);
    if (resolution != FORM_RESOLUTION)
        NObj::GenerateCheck(ERR_QW_INVALID_MPTD_FORM_RESOLUTION);

    const CXmlNode dataDef = Tag(node, Mptd::PageDataDef);
    // Checked, but the binding follows what the page carries.
    GetAttributeBool(dataDef, Name(Mptd::IsBoundToPTD));
    pageDef.SetName(Attribute(dataDef, Mptd::Name));

    const CPtr<ILayout> layout = CreatePageLayout(PageSizeOf(*source), resolution);
    layout->m_layoutVersion = 6;
    IFormatInfo* newFields = dynamic_cast<IFormatInfo*>(layout.Get());
    NOBJ_ASSERT(newFields != nullptr);
    ReadTextFormat(Tag(dataDef, Mptd::NewFieldsFormat), newFields);
    ReadFields(dataDef, layout);
    pageDef.Attach(layout, source, imagePath);
    if (!ptdText.IsEmpty())
        pageDef.BindToPtd(ptdText);
}

// ---------------------------------------------------------------- trees

CItem* ReadGroup(const CXmlNode& node)
{
    std::unique_ptr<CItem> item(new CItem);
    item->SetName(Attribute(node, Mptd::Name));
    item->SetMinOccur(GetAttributeInt(node, Name(Mptd::MinOccur)));
    item->SetMaxOccur(GetAttributeInt(node, Name(Mptd::MaxOccur)));
    item->SetDefOccur(GetAttributeInt(node, Name(Mptd::DefOccur)));
    for (const CXmlNode& child : SelectAll(node, Mptd::Group))
        item->AddChild(ReadGroup(child));
    for (const CXmlNode& page : SelectAll(Tag(node, Mptd::ListPages), Mptd::ListPage))
        item->AddPageName(NodeText(page));
    return item.release();
}

CPageGroupTree ReadTree(const CXmlNode& node)
{
    CPageGroupTree tree;
    tree.Clear();
    tree.SetXml(Unicode(DomCall([&] { return node.Xml(); })));
    for (const CXmlNode& group : SelectAll(node, Mptd::Group))
        tree.AddTopItem(ReadGroup(group));
    return tree;
}

CXmlNode TreeOfText(Xml::CXmlDocument& document, const CUnicodeString& text, const char16_t* root)
{
    DomCall([&] { return document.LoadXml(Utf16(text)); });
    return SelectOptional(document, root);
}

} // namespace

// ---------------------------------------------------------------- the reader

MPTDParser::~MPTDParser()
{
    if (m_loaded)
        HandOnParsedFile(std::move(m_document), m_path);
}

void MPTDParser::Load(const CUnicodeString& path)
{
    Xml::CXmlDocument document;
    if (!LoadParsedFile(document, path)) {
        NObj::GenerateCheck(ERR_CANT_LOAD_MPTD_FILE);
        return;
    }
    m_document = std::move(document);
    m_path = path;
    m_loaded = true;
}

bool MPTDParser::IsPackage() const
{
    const CXmlNode root = DomCall([&] { return m_document.DocumentElement(); });
    return !root.IsNull() && DomCall([&] { return root.Name(); }) == Mptd::MPTD;
}

CXmlNode MPTDParser::formDef() const
{
    return Tag(Tag(m_document, Mptd::MPTD), Mptd::FormDef);
}

CUnicodeString MPTDParser::GetVersion() const
{
    return Attribute(Tag(m_document, Mptd::MPTD), Mptd::Version);
}

void MPTDParser::ReadFormDef(CFormFile& form) const
{
    const CXmlNode node = formDef();
    if (uint32_t(GetAttributeInt(node, Name(Mptd::Version))) > uint32_t(MAX_FORM_DEF_VERSION))
        NObj::GenerateCheck(ERR_QW_FORM_DEF_TO_HIGH);
    form.SetCreatedBy(Attribute(node, Mptd::CreatedBy));
    form.SetFormAttributes(int32_t(GetTagUnsigned(node, Name(Mptd::FormAttributes))));
    if (HasAttribute(node, Name(Mptd::URLUpdateForm)))
        form.SetURLUpdateForm(Attribute(node, Mptd::URLUpdateForm));
    if (HasAttribute(node, Name(Mptd::QWDataCollectServer)))
        form.SetQWDataCollectServer(Attribute(node, Mptd::QWDataCollectServer));
    if (HasAttribute(node, Name(Mptd::ServiceProvider)))
        form.SetServiceProvider(Attribute(node, Mptd::ServiceProvider));
    const CXmlNode history = SelectOptional(node, Mptd::FormDefsHistory);
    if (!history.IsNull()) {
        CArray<CUnicodeString> ids;
        CArray<NObj::SYSTEMTIME> dates;
        for (const CXmlNode& item : SelectAll(history, Mptd::FormDefsHistoryItem)) {
            ids.Add(Attribute(item, Mptd::FormDefId));
            dates.Add(ParseIsoDate(Attribute(item, Mptd::CreatedOn)));
        }
        form.AppendHistoryIds(ids);
        form.AppendHistoryDates(dates);
    }
    form.SetFormDescription(Text(node, Mptd::FormDescription));
    if (GetTagInt(node, Name(Mptd::FormResolution)) != FORM_RESOLUTION)
        NObj::GenerateCheck(ERR_QW_INVALID_MPTD_FORM_RESOLUTION);
}

CUnicodeString MPTDParser::GetFormDefId() const
{
    return Attribute(formDef(), Mptd::FormDefId);
}

NObj::SYSTEMTIME MPTDParser::GetCreatedOn() const
{
    return ParseIsoDate(Attribute(formDef(), Mptd::CreatedOn));
}

void MPTDParser::FindHistoryItem(CArray<CUnicodeString>& history, const CUnicodeString& id) const
{
    // The identifier is a value of the query, never part of its text.
    const std::u16string value = Utf16(id);
    const CXmlNode item = DomCall([&] {
        return m_document.Node().SelectSingleNode(u"MPTD/FormDef/FormDefsHistory/FormDefsHistoryItem[@FormDefId=$id]",
                                                  {{u"id", value}});
    });
    if (item.IsNull())
        return;
    history.Add(Attribute(item, Mptd::FormDefId));
    history.Add(Attribute(item, Mptd::CreatedOn));
}

void MPTDParser::ReadPageDefs(CPageDefs& pageDefs) const
{
    NOBJ_ASSERT(m_loaded);
    pageDefs.DeleteAll();
    const CXmlNode node = Tag(formDef(), Mptd::PageDefs);
    const int32_t count = GetAttributeInt(node, Name(Mptd::Count));
    const CXmlNodeList pages = SelectAll(node, Mptd::PageDef);
    if (count < 0 || size_t(count) != pages.Length())
        NObj::GenerateCheck(ERR_QW_INCORRECT_MPTD_PAGES_COUNT);
    pageDefs.SetSize(count);
    for (int i = 0; i < count; ++i)
        ReadPageDef(pages.Item(size_t(i)), pageDefs[i]);
}

void MPTDParser::ReadScriptModule(CFormFile& form) const
{
    const CXmlNode module = Tag(formDef(), Mptd::ScriptModule);
    const CUnicodeString version =
        HasAttribute(module, Name(Mptd::ScriptVersion)) ? Attribute(module, Mptd::ScriptVersion) : CUnicodeString(u"1.0");
    int minor = 0;
    if (!CFormFile::CompareVersions(version, CUnicodeString(Mptd::ScriptModuleVersion), minor,
                                    ERR_INCORRECT_VB_VERSION_CODE))
        NObj::GenerateCheck(ERR_QW_VB_VERSION_TO_HIGH);
    const CUnicodeString text = NodeText(module);
    std::u16string script;
    script.reserve(size_t(text.Length()) + 64);
    for (const char16_t* p = text.Ptr(); *p; ++p) {
        if (*p == u'\r')
            continue;
        if (*p == u'\n')
            script += u'\r';
        script += *p;
    }
    form.SetScript(Unicode(script));
}

void MPTDParser::ReadGroupPages(CFormFile& form) const
{
    const CXmlNode groups = SelectOptional(formDef(), Mptd::GroupPages);
    if (!groups.IsNull())
        form.SetGroupTree(ReadTree(groups));
}

void MPTDParser::ReadGroupPagesText(const CUnicodeString& text, CFormFile& form)
{
    Xml::CXmlDocument document;
    const CXmlNode root = TreeOfText(document, text, Mptd::GroupPages);
    if (!root.IsNull())
        form.SetGroupTree(ReadTree(root));
}

void MPTDParser::ReadDocumentPagesText(const CUnicodeString& text, CFormFile& form)
{
    Xml::CXmlDocument document;
    const CXmlNode root = TreeOfText(document, text, Mptd::DocumentPages);
    if (!root.IsNull())
        form.SetDocumentPageTree(ReadTree(root));
}
