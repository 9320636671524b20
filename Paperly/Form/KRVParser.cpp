#include "KRVParser.h"

#include <utility>

#include "ShellSettings.h"
#include "XmlDom.h"
#include "XmlMessages.h"

#include "File.h"
#include "FileSystem.h"
#include "LibraryMessages.h"
#include "MessageHandlers.h"

using NObj::CUnicodeString;
using Xml::CXmlDocument;
using Xml::CXmlNode;
using Xml::CXmlNodeList;

namespace {

constexpr const char16_t* kGeneral = u"GeneralSettings";

bool IsGeneral(const CUnicodeString& provider)
{
    return provider.IsEmpty() || provider == kGeneral;
}

// Names come from files and forms: they go into the path as a variable,
// never as text of the path.
CXmlNode SelectNamed(const CXmlNode& node, const char16_t* path, const CUnicodeString& name)
{
    return DomCall([&] { const std::u16string value = Utf16(name);
        return node.SelectSingleNode(path, {{u"name", value}}); });
}

CXmlNode Root(const CXmlDocument& document)
{
    return GetTag(document.Node(), u"KRV");
}

// GeneralSettings, or the provider's element; null when it is not there.
CXmlNode Section(const CXmlNode& root, const CUnicodeString& provider)
{
    if (IsGeneral(provider))
        return SelectOptional(root, kGeneral);
    return SelectNamed(root, u"Providers/Provider[@Name=$name]", provider);
}

CXmlNode FindProperty(const CXmlNode& properties, const CUnicodeString& name)
{
    return SelectNamed(properties, u"Property[@Name=$name]", name);
}

CXmlNode FindSetting(const CXmlNode& root, const CUnicodeString& provider, const CUnicodeString& name)
{
    CXmlNode section = Section(root, provider);
    return section.IsNull() ? section : SelectNamed(section, u"Properties/Property[@Name=$name]", name);
}

// Appends a copy of every Property of from that to lacks; true when any was.
bool AddMissing(const CXmlNode& to, const CXmlNode& from)
{
    bool changed = false;
    for (const CXmlNode& property : SelectAll(from, u"Property"))
        if (FindProperty(to, GetAttribute(property, u"Name")).IsNull()) {
            DomCall([&] { return to.AppendChild(property); });
            changed = true;
        }
    return changed;
}

void SetAttribute(CXmlDocument& document, const CXmlNode& element, const char16_t* name,
                  const CUnicodeString& value)
{
    DomCall([&] {
        CXmlNode attribute = document.CreateAttribute(name);
        attribute.SetValue(Utf16(value));
        return element.Attributes().SetNamedItem(attribute);
    });
}

// A Property without a value, unless properties has one of that name.
bool AddProperty(CXmlDocument& document, const CXmlNode& properties, const KRVSetting& setting)
{
    NOBJ_ASSERT(!setting.Name.IsEmpty());
    if (!FindProperty(properties, setting.Name).IsNull())
        return false;
    CXmlNode property = DomCall([&] { return document.CreateElement(u"Property"); });
    SetAttribute(document, property, u"Name", setting.Name);
    SetAttribute(document, property, u"Description", setting.Description);
    DomCall([&] { return properties.AppendChild(property); });
    return true;
}

// A file that is there but cannot be taken as a profile.
void RefuseDamaged(const CUnicodeString& path)
{
    const bool readable = NObj::FileSystem::AccessFile(path, NObj::ofRead | NObj::ofShareReadWrite);
    NObj::GenerateCheck(readable ? NObj::ERR_BAD_ARCHIVE : QW_ERR_NO_ACCESS, path);
}

} // namespace

KRVParser::KRVParser() : KRVParser(GetShellSettings())
{
}

KRVParser::KRVParser(IShellSettings& shell) : m_shell(shell)
{
}

KRVParser::~KRVParser() = default;

void KRVParser::CreateDocuments()
{
    m_user = CXmlDocument();
    m_base = CXmlDocument();
}

bool KRVParser::Load(const CUnicodeString& basePath)
{
    m_basePath = basePath;
    if (DomCall([&] { return m_base.Load(Utf16(basePath)); }))
        return true;
    NObj::MessageBoxW(QW_ERR_NO_ACCESS.SubstParam(basePath), NObj::mbOk | NObj::mbIconExclamation);
    return false;
}

bool KRVParser::LoadUser(const CUnicodeString& path)
{
    // Completing and making the user profile both need the base profile.
    if (m_base.DocumentElement().IsNull()) {
        NObj::GenerateCheck(QW_ERR_NO_ACCESS, m_basePath);
        return false;
    }
    if (!NObj::FileSystem::AccessFile(path, NObj::FileSystem::kExists)) {
        // Personal settings are never replaced by the base profile, so only a
        // missing file is made from it.
        const CUnicodeString folder = NObj::FileSystem::GetPath(path);
        if (!folder.IsEmpty() && !NObj::FileSystem::AccessDir(folder))
            NObj::FileSystem::MakeDir(folder);
        DomCall([&] { m_base.Save(Utf16(path)); });
    }
    // The profile in use stays until the file proves to be a whole profile.
    CXmlDocument loaded;
    if (!DomCall([&] { return loaded.Load(Utf16(path)); })) {
        RefuseDamaged(path);
        return false;
    }
    std::swap(m_user, loaded);
    bool completed = false;
    try {
        completed = Complete();
    } catch (...) {
        std::swap(m_user, loaded);
        throw;
    }
    m_userPath = path;
    if (completed)
        DomCall([&] { m_user.Save(Utf16(path)); });
    ApplyFolderSetting(u"QWDATA_PATH", false);
    ApplyFolderSetting(u"MPTD_PATH", true);
    return true;
}

bool KRVParser::Complete()
{
    const CXmlNode baseRoot = Root(m_base);
    const CXmlNode userRoot = Root(m_user);
    bool changed = AddMissing(GetTag(userRoot, u"GeneralSettings/Properties"),
                              GetTag(baseRoot, u"GeneralSettings/Properties"));

    const CXmlNode baseProviders = GetTag(baseRoot, u"Providers");
    const CXmlNode userProviders = SelectOptional(userRoot, u"Providers");
    if (userProviders.IsNull()) {
        DomCall([&] { return userRoot.AppendChild(baseProviders); });
        return changed;
    }
    for (const CXmlNode& provider : SelectAll(baseProviders, u"Provider")) {
        const CXmlNode own = SelectNamed(userProviders, u"Provider[@Name=$name]", GetAttribute(provider, u"Name"));
        if (own.IsNull()) {
            DomCall([&] { return userProviders.AppendChild(provider); });
            changed = true;
        } else if (AddMissing(GetTag(own, u"Properties"), GetTag(provider, u"Properties"))) {
            changed = true;
        }
    }
    return changed;
}

void KRVParser::ApplyFolderSetting(const char16_t* name, bool templates)
{
    const CUnicodeString folder = GetSetting(name, kGeneral).Value;
    if (!folder.IsEmpty()) {
        if (templates)
            m_shell.SetLoadTemplatePath(folder);
        else
            m_shell.SetSaveQWDataPath(folder);
    }
    if (templates)
        m_shell.SetTemplateFolderFixed(!folder.IsEmpty());
    else
        m_shell.SetQWDataFolderFixed(!folder.IsEmpty());
}

KRVSetting KRVParser::GetSetting(const CUnicodeString& name, const CUnicodeString& provider)
{
    if (!NOBJ_ASSERT(!name.IsEmpty()))
        return {};
    // The provider comes from a form: one the profile does not know has no settings.
    const CXmlNode setting = FindSetting(Root(m_user), provider, name);
    if (setting.IsNull())
        return {};
    return {provider, GetAttribute(setting, u"Name"), GetAttribute(setting, u"Description"), GetTagText(setting)};
}

void KRVParser::GetAllSettings(NObj::CArray<KRVSetting>& settings)
{
    auto add = [&](const CXmlNode& properties, const CUnicodeString& provider) {
        for (const CXmlNode& p : SelectAll(properties, u"Property"))
            settings.Add({provider, GetAttribute(p, u"Name"), GetAttribute(p, u"Description"), GetTagText(p)});
    };
    const CXmlNode root = Root(m_user);
    add(GetTag(root, u"GeneralSettings/Properties"), kGeneral);
    for (const CXmlNode& provider : SelectAll(GetTag(root, u"Providers"), u"Provider"))
        add(GetTag(provider, u"Properties"), GetAttribute(provider, u"Name"));
}

bool KRVParser::SetSetting(const KRVSetting& setting)
{
    if (!NOBJ_ASSERT(!setting.Name.IsEmpty()))
        return false;
    const CXmlNode element = FindSetting(Root(m_user), setting.Provider, setting.Name);
    if (element.IsNull())
        return false;
    DomCall([&] {
        CXmlNode first = element.FirstChild();
        if (first.IsNull())
            element.AppendChild(m_user.CreateTextNode(Utf16(setting.Value)));
        else
            first.SetValue(Utf16(setting.Value));
    });
    return true;
}

void KRVParser::RegisterSetting(const KRVSetting& setting)
{
    // Only the user's own profile: the base profile is shared by every user
    // of the machine, and opening a form must not rewrite it.
    if (!NOBJ_ASSERT(!setting.Provider.IsEmpty()) || !NOBJ_ASSERT(!setting.Name.IsEmpty()))
        return;
    const CXmlNode root = Root(m_user);
    const CXmlNode section = Section(root, setting.Provider);
    bool changed;
    if (!section.IsNull()) {
        changed = AddProperty(m_user, GetTag(section, u"Properties"), setting);
    } else {
        const CXmlNode provider = DomCall([&] { return m_user.CreateElement(u"Provider"); });
        SetAttribute(m_user, provider, u"Name", setting.Provider);
        const CXmlNode properties = DomCall([&] { return provider.AppendChild(m_user.CreateElement(u"Properties")); });
        AddProperty(m_user, properties, setting);
        const CXmlNode providers = GetTag(root, u"Providers");
        DomCall([&] { return providers.AppendChild(provider); });
        changed = true;
    }
    if (changed)
        DomCall([&] { m_user.Save(Utf16(m_userPath)); });
}

bool KRVParser::Save(const CUnicodeString& path)
{
    const CUnicodeString target = path.IsEmpty() ? m_userPath : path;
    DomCall([&] { m_user.Save(Utf16(target)); });
    m_userPath = target;
    return true;
}
