/*
 * Keeps the registry's record of installed products and answers the engine's queries from it.
 * Product, component and upgrade codes are first brought to one upper-case form and then packed
 * into 32 digits, which name most keys and values. A product counts as registered when its key
 * under Classes\Installer\Products exists, and RegisteredPacked makes that test for most calls.
 * RegisterProduct clears an earlier record before it writes a new one, and it shares RemoveKeys
 * with UnregisterProduct, which also deletes the cached package. The queries keep no state between
 * calls and read the registry anew each time.
 */
#include "Installer/ProductStore.h"

#include "Engine.h"

#include <Folders/Folders.h>
#include <Registry.h>
#include <Unicode/Utf.h>

#include <dlfcn.h>

#include <algorithm>
#include <filesystem>

namespace Installer {

namespace {

using NRegistry::CKey;
using NRegistry::EAccess;
using NRegistry::ERoot;
using NRegistry::EStatus;

// Ends in a backslash so that a code can be appended directly; kInstaller has none because it is
// also opened as a key of its own.
const std::u16string kUninstall = u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";
const std::u16string kInstaller = u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Installer";
const std::u16string kClasses = u"SOFTWARE\\Classes\\Installer\\";
// Built from kInstaller, so it must stay below it: constants of one source file are initialized
// from top to bottom.
const std::u16string kUserData = kInstaller + u"\\UserData\\S-1-5-18\\";

// Changes ASCII letters only, so the result does not depend on the locale.
char16_t Upper(char16_t c)
{
    return c >= u'a' && c <= u'z' ? char16_t(c - u'a' + u'A') : c;
}

bool IsHex(char16_t c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F') || (c >= u'a' && c <= u'f');
}

// The code in upper case when it is "{8-4-4-4-12}" of hexadecimal digits.
std::u16string Canonical(std::u16string_view code)
{
    // 32 digits, 4 hyphens and 2 braces make 38 characters.
    if (code.size() != 38 || code.front() != u'{' || code.back() != u'}')
        return {};
    std::u16string upper;
    for (std::size_t i = 0; i < code.size(); ++i) {
        // The hyphens follow the groups of 8, 4, 4 and 4 digits. Upper case matters because the
        // result becomes part of key and folder names, where two spellings of one code must meet.
        bool hyphen = i == 9 || i == 14 || i == 19 || i == 24;
        if (i > 0 && i < 37 && (hyphen ? code[i] != u'-' : !IsHex(code[i])))
            return {};
        upper += Upper(code[i]);
    }
    return upper;
}

std::u16string Reversed(std::u16string_view text)
{
    return std::u16string(text.rbegin(), text.rend());
}

// "1234" becomes "2143". With an odd length the last character would stay in place; the groups
// passed here have 4 or 12.
std::u16string PairsSwapped(std::u16string_view text)
{
    std::u16string swapped(text);
    for (std::size_t i = 0; i + 1 < swapped.size(); i += 2)
        std::swap(swapped[i], swapped[i + 1]);
    return swapped;
}

std::u16string Decimal(long long number)
{
    std::string digits = std::to_string(number);
    return std::u16string(digits.begin(), digits.end());
}

// Gives an empty string when the key cannot be opened and does not look at the status of the read,
// so a caller cannot tell a missing value from an empty one.
std::u16string ReadString(const std::u16string& path, std::u16string_view name)
{
    CKey key;
    std::u16string value;
    if (key.Open(ERoot::LocalMachine, path, EAccess::Read) == EStatus::Ok)
        key.ReadString(name, value);
    return value;
}

std::u16string ProductsKey(const std::u16string& packed)
{
    return kClasses + u"Products\\" + packed;
}

std::u16string UserProductKey(const std::u16string& packed)
{
    return kUserData + u"Products\\" + packed;
}

// The packed code of a registered product; empty when there is none.
std::u16string RegisteredPacked(std::u16string_view productCode)
{
    // The key alone decides; its values are not looked at. Callers that get an empty result use
    // PackedCode to tell a malformed code from an unknown product.
    std::u16string packed = PackedCode(productCode);
    CKey key;
    if (packed.empty() || key.Open(ERoot::LocalMachine, ProductsKey(packed), EAccess::Read) != EStatus::Ok)
        return {};
    return packed;
}

bool Ok(EStatus status)
{
    return status == EStatus::Ok;
}

// What is already gone counts as removed, so a partly written product can be cleaned up and a
// removal can be repeated.
bool Removed(EStatus status)
{
    return status == EStatus::Ok || status == EStatus::NotFound;
}

// Takes the code in braces for the Uninstall key and the packed one for all others. The
// cached-package folder is left alone, so registering a product again does not delete the package
// it is about to name.
std::uint32_t RemoveKeys(const std::u16string& code, const std::u16string& packed)
{
    CKey root;
    if (!Ok(root.Open(ERoot::LocalMachine, u"", EAccess::ReadWrite)))
        return FunctionFailed;
    // The product key goes first: once it is gone the product is not listed.
    bool removed = Removed(root.DeleteTree(ProductsKey(packed))) &&
                   Removed(root.DeleteTree(kClasses + u"Features\\" + packed)) &&
                   Removed(root.DeleteTree(UserProductKey(packed))) && Removed(root.DeleteTree(kUninstall + code));
    // Component and upgrade-code keys are shared between products: only this product's value goes.
    for (const std::u16string& shared : {kUserData + u"Components", kClasses + u"UpgradeCodes"}) {
        CKey keys;
        std::vector<std::u16string> names;
        if (Ok(keys.Open(ERoot::LocalMachine, shared, EAccess::ReadWrite)) &&
            Ok(keys.EnumSubKeys(names))) {
            // The store keeps no list of a product's components, so every component and
            // upgrade-code key is asked for this product's value. The names were read beforehand,
            // which lets the loop delete keys as it goes.
            for (const std::u16string& name : names) {
                CKey component;
                std::vector<NRegistry::CValueInfo> values;
                if (!Ok(component.Open(keys, name, EAccess::ReadWrite)))
                    continue;
                // The deletion stands before "&& removed" so that it still runs after an earlier
                // failure; the other way round, the first failure would skip the rest.
                removed = Removed(component.DeleteValue(packed)) && removed;
                // A key without values belongs to no product any more. It is closed first, so that
                // it is not held open while its parent deletes it.
                if (Ok(component.EnumValues(values)) && values.empty()) {
                    component.Close();
                    removed = Removed(keys.DeleteKey(name)) && removed;
                }
            }
        }
    }
    return removed ? Success : FunctionFailed;
}

} // namespace

// {12345678-9ABC-DEF0-1234-56789ABCDEF0} becomes 87654321 CBA9 0FED 2143 6587A9CBED0F, written
// without the blanks. The first three groups are reversed whole, the last two pair by pair.
std::u16string PackedCode(std::u16string_view code)
{
    std::u16string upper = Canonical(code);
    if (upper.empty())
        return {};
    std::u16string_view text = upper;
    return Reversed(text.substr(1, 8)) + Reversed(text.substr(10, 4)) + Reversed(text.substr(15, 4)) +
           PairsSwapped(text.substr(20, 4)) + PairsSwapped(text.substr(25, 12));
}

// Reversing and swapping pairs each undo themselves, so the same helpers serve both directions;
// only the offsets differ, as the packed form has no braces or hyphens. Names that are not 32
// hexadecimal digits give an empty result, which the callers use to skip foreign entries.
std::u16string UnpackedCode(std::u16string_view packed)
{
    if (packed.size() != 32 || !std::all_of(packed.begin(), packed.end(), IsHex))
        return {};
    std::u16string code = u"{" + Reversed(packed.substr(0, 8)) + u"-" + Reversed(packed.substr(8, 4)) + u"-" +
                          Reversed(packed.substr(12, 4)) + u"-" + PairsSwapped(packed.substr(16, 4)) + u"-" +
                          PairsSwapped(packed.substr(20, 12)) + u"}";
    return Canonical(code);
}

// Only forms the path; the product's folder is not created. UnregisterProduct deletes whatever
// this names, so a bad code must give an empty result and not the Installer folder that all
// products share.
std::string ProductCacheFolder(std::u16string_view productCode)
{
    std::u16string code = Canonical(productCode);
    Folders::CFolder windows = Folders::WindowsFolder();
    if (code.empty() || windows.error != 0)
        return {};
    return windows.path + "/Installer/" + ToUtf8(code) + "/";
}

std::uint32_t RegisterInstallerLocation()
{
    Dl_info info{};
    // dladdr names the loaded module that contains this very function, so the result is the
    // engine's own file and not the program that loaded it.
    if (!dladdr(reinterpret_cast<void*>(&RegisterInstallerLocation), &info) || !info.dli_fname)
        return FunctionFailed;
    std::error_code error;
    // Symbolic links are resolved, so the real folder is recorded. On failure the path is empty,
    // and error is tested before anything is written.
    std::filesystem::path folder = std::filesystem::canonical(info.dli_fname, error).parent_path();
    CKey key;
    if (error || !Ok(key.Create(ERoot::LocalMachine, kInstaller)))
        return FunctionFailed;
    return Ok(key.WriteString(u"InstallerLocation", Unicode::Utf8ToUtf16(folder.string()))) ? Success : FunctionFailed;
}

std::uint32_t RegisterProduct(const CProductRegistration& product)
{
    std::u16string code = Canonical(product.productCode);
    std::u16string packed = PackedCode(code);
    if (packed.empty())
        return InvalidParameter;
    // All codes are checked before the first change, so InvalidParameter leaves the store as it
    // was.
    for (const CComponentRegistration& component : product.components)
        if (PackedCode(component.componentId).empty())
            return InvalidParameter;
    if (!product.upgradeCode.empty() && PackedCode(product.upgradeCode).empty())
        return InvalidParameter;
    // An earlier record is cleared first; otherwise features, components or sources that the new
    // one lacks would stay behind.
    if (RegisteredPacked(code) == packed && RemoveKeys(code, packed) != Success)
        return FunctionFailed;

    bool written = true;
    // After the first failure the && chain turns the later calls into no-ops, so a single test of
    // written at the end is enough.
    auto write = [&](const std::u16string& path, std::u16string_view name, std::u16string_view value) {
        CKey key;
        written = written && Ok(key.Create(ERoot::LocalMachine, path)) && Ok(key.WriteString(name, value));
    };
    std::u16string properties = UserProductKey(packed) + u"\\InstallProperties";
    write(properties, u"DisplayName", product.productName);
    write(properties, u"DisplayVersion", product.version);
    write(properties, u"InstallLocation", product.installLocation);
    write(properties, u"UninstallString", product.uninstallString);
    write(properties, u"LocalPackage", product.localPackage);
    for (const CFeatureRegistration& feature : product.features) {
        // A top feature gets a value with empty text. The value must exist all the same, since
        // EnumFeatures lists features by these names.
        write(kClasses + u"Features\\" + packed, feature.name, feature.parent);
        write(UserProductKey(packed) + u"\\Features", feature.name, Decimal(feature.state));
    }
    // The component key may be shared, so the packed product code is the value's name and each
    // product keeps its own key path.
    for (const CComponentRegistration& component : product.components)
        write(kUserData + u"Components\\" + PackedCode(component.componentId), packed, component.keyPath);
    // Numbered from 1 without gaps; SourceListAddSource relies on that for the next number.
    for (std::size_t i = 0; i < product.sources.size(); ++i)
        write(ProductsKey(packed) + u"\\SourceList\\Net", Decimal(static_cast<long long>(i + 1)), product.sources[i]);
    if (!product.sources.empty())
        write(ProductsKey(packed) + u"\\SourceList", u"LastUsedSource", product.sources.front());
    // The value's name carries the information and its text stays empty; RelatedProducts reads the
    // names alone.
    if (!product.upgradeCode.empty())
        write(kClasses + u"UpgradeCodes\\" + PackedCode(product.upgradeCode), packed, u"");
    std::u16string uninstall = kUninstall + code;
    write(uninstall, u"DisplayName", product.productName);
    write(uninstall, u"DisplayVersion", product.version);
    write(uninstall, u"InstallLocation", product.installLocation);
    write(uninstall, u"UninstallString", product.uninstallString);
    // Last, so that a product shows in the list only when all of it is written.
    write(ProductsKey(packed), u"Version", product.version);
    write(ProductsKey(packed), u"ProductName", product.productName);
    // What was written is taken back, but an earlier record cleared above is not restored: after
    // this failure the product is no longer registered.
    if (!written) {
        RemoveKeys(code, packed);
        return FunctionFailed;
    }
    // The result is dropped on purpose of control flow: the product is fully recorded by now, and
    // a failure here does not undo that.
    RegisterInstallerLocation();
    return Success;
}

std::uint32_t UnregisterProduct(std::u16string_view productCode)
{
    std::u16string code = Canonical(productCode);
    std::u16string packed = RegisteredPacked(code);
    // A malformed code leaves code empty as well, which separates InvalidParameter from
    // UnknownProduct.
    if (packed.empty())
        return code.empty() ? InvalidParameter : UnknownProduct;
    std::uint32_t status = RemoveKeys(code, packed);
    std::string cache = ProductCacheFolder(code);
    std::error_code error;
    // Runs even when some keys could not be removed. A folder that does not exist is no error for
    // remove_all; a real error here outweighs the status of the keys.
    if (!cache.empty())
        std::filesystem::remove_all(cache, error);
    return error ? FunctionFailed : status;
}

bool IsProductRegistered(std::u16string_view productCode)
{
    return !RegisteredPacked(productCode).empty();
}

std::vector<std::u16string> ProductSources(std::u16string_view productCode)
{
    std::vector<std::u16string> sources;
    std::u16string packed = RegisteredPacked(productCode);
    CKey net;
    std::vector<NRegistry::CValueInfo> values;
    // An unregistered product, a malformed code and a product without sources all give the same
    // empty list.
    if (packed.empty() || !Ok(net.Open(ERoot::LocalMachine, ProductsKey(packed) + u"\\SourceList\\Net", EAccess::Read)) ||
        !Ok(net.EnumValues(values)))
        return sources;
    // Values are listed by name as text; the sources go in number order.
    std::vector<std::pair<long, std::u16string>> numbered;
    // As text the names run "1", "10", "2"; as numbers 1, 2, 10. A name with more after its
    // digits, such as "2a", is passed over.
    for (const auto& value : values) {
        std::u16string text;
        std::string name = ToUtf8(value.name);
        char* end = nullptr;
        long number = std::strtol(name.c_str(), &end, 10);
        if (*end == 0 && Ok(net.ReadString(value.name, text)))
            numbered.emplace_back(number, text);
    }
    std::sort(numbered.begin(), numbered.end());
    for (auto& [number, text] : numbered)
        sources.push_back(text);
    return sources;
}

std::vector<std::u16string> RelatedProducts(std::u16string_view upgradeCode)
{
    std::vector<std::u16string> codes;
    std::u16string packed = PackedCode(upgradeCode);
    CKey key;
    std::vector<NRegistry::CValueInfo> values;
    if (packed.empty() || !Ok(key.Open(ERoot::LocalMachine, kClasses + u"UpgradeCodes\\" + packed, EAccess::Read)) ||
        !Ok(key.EnumValues(values)))
        return codes;
    // A value whose product has no Products key is skipped, so a leftover entry does not count as
    // a related product.
    for (const auto& value : values)
        if (std::u16string code = UnpackedCode(value.name); !code.empty() && IsProductRegistered(code))
            codes.push_back(code);
    return codes;
}

// ---- The engine's product calls --------------------------------------------

std::uint32_t EnumProducts(std::uint32_t index, char16_t* buffer, std::uint32_t bufferSize)
{
    // A code takes 38 characters and the terminator.
    if (!buffer || bufferSize < 39)
        return InvalidParameter;
    CKey products;
    std::vector<std::u16string> names;
    // A missing Products key means that nothing is installed, so it ends the enumeration instead
    // of failing.
    if (!Ok(products.Open(ERoot::LocalMachine, kClasses + u"Products", EAccess::Read)) || !Ok(products.EnumSubKeys(names)))
        return NoMoreItems;
    // The index counts only names that unpack to a code, so a foreign key leaves no hole. The list
    // is read anew on each call; a product added or removed between two calls can shift the later
    // indexes.
    std::vector<std::u16string> codes;
    for (const std::u16string& name : names)
        if (std::u16string code = UnpackedCode(name); !code.empty())
            codes.push_back(code);
    if (index >= codes.size())
        return NoMoreItems;
    std::uint32_t size = bufferSize;
    return CopyOut(codes[index], buffer, &size);
}

std::uint32_t EnumFeatures(std::u16string_view product, std::uint32_t index, char16_t* feature,
                           std::uint32_t featureSize, char16_t* parent, std::uint32_t parentSize)
{
    // The parent buffer is optional, but when given it must have the same minimum size as the
    // feature buffer.
    if (!feature || featureSize < 39 || (parent && parentSize < 39))
        return InvalidParameter;
    std::u16string packed = RegisteredPacked(product);
    if (packed.empty())
        return PackedCode(product).empty() ? InvalidParameter : UnknownProduct;
    CKey features;
    std::vector<NRegistry::CValueInfo> values;
    if (!Ok(features.Open(ERoot::LocalMachine, kClasses + u"Features\\" + packed, EAccess::Read)) ||
        !Ok(features.EnumValues(values)) || index >= values.size())
        return NoMoreItems;
    std::u16string parentName;
    features.ReadString(values[index].name, parentName);
    std::uint32_t size = featureSize;
    if (std::uint32_t status = CopyOut(values[index].name, feature, &size); status != Success)
        return status;
    // CopyOut takes the capacity through the pointer, so size is set again for the second buffer.
    size = parentSize;
    return parent ? CopyOut(parentName, parent, &size) : Success;
}

int QueryFeatureState(std::u16string_view product, std::u16string_view feature)
{
    std::u16string packed = RegisteredPacked(product);
    if (packed.empty())
        return PackedCode(product).empty() ? StateInvalidArg : StateUnknown;
    // RegisterProduct stored the state as decimal text: "3" gives 3, StateLocal. Missing text, or
    // text with anything after the number, gives StateUnknown.
    std::u16string state = ReadString(UserProductKey(packed) + u"\\Features", feature);
    std::string digits = ToUtf8(state);
    char* end = nullptr;
    long value = std::strtol(digits.c_str(), &end, 10);
    return digits.empty() || *end ? StateUnknown : int(value);
}

std::uint32_t GetProductInfo(std::u16string_view product, std::u16string_view property, char16_t* buffer,
                             std::uint32_t* size)
{
    std::u16string packed = RegisteredPacked(product);
    if (packed.empty())
        return PackedCode(product).empty() ? InvalidParameter : UnknownProduct;
    std::u16string properties = UserProductKey(packed) + u"\\InstallProperties";
    std::u16string value;
    // Property names are matched exactly, case included, and VersionString is stored as
    // DisplayVersion. A known property without a value returns empty text and not an error.
    if (property == u"ProductName")
        value = ReadString(ProductsKey(packed), u"ProductName");
    else if (property == u"VersionString")
        value = ReadString(properties, u"DisplayVersion");
    else if (property == u"InstallLocation" || property == u"LocalPackage")
        value = ReadString(properties, property);
    else if (property == u"InstallSource")
        value = ReadString(ProductsKey(packed) + u"\\SourceList", u"LastUsedSource");
    else
        return UnknownProperty;
    return CopyOut(value, buffer, size);
}

int GetComponentPath(std::u16string_view product, std::u16string_view component, char16_t* buffer,
                     std::uint32_t* size)
{
    // The product's own key is not consulted; the value below the component decides whether the
    // product has it.
    std::u16string packedComponent = PackedCode(component);
    std::u16string packedProduct = PackedCode(product);
    if (packedComponent.empty() || packedProduct.empty())
        return StateInvalidArg;
    CKey key;
    std::u16string path;
    if (!Ok(key.Open(ERoot::LocalMachine, kUserData + u"Components\\" + packedComponent, EAccess::Read)) ||
        !Ok(key.ReadString(packedProduct, path)))
        return StateUnknown;
    std::error_code error;
    // The state reflects the disk at this moment, not what was recorded. A path that cannot be
    // examined counts as absent.
    int state = std::filesystem::exists(ToUtf8(path), error) ? StateLocal : StateAbsent;
    // The path is handed out for an absent component too. With neither buffer nor size the caller
    // gets the state alone, and of CopyOut's results only MoreData changes the answer.
    if (buffer || size)
        if (CopyOut(path, buffer, size) == MoreData)
            return StateMoreData;
    return state;
}

std::uint32_t SourceListAddSource(std::u16string_view product, std::u16string_view user, std::uint32_t reserved,
                                  std::u16string_view source)
{
    // Per-user source lists are not kept, so a user name is refused, as is a reserved value other
    // than 0.
    if (!user.empty() || reserved != 0 || source.empty())
        return InvalidParameter;
    std::u16string packed = RegisteredPacked(product);
    if (packed.empty())
        return PackedCode(product).empty() ? InvalidParameter : UnknownProduct;
    std::vector<std::u16string> sources = ProductSources(product);
    // A source already listed, compared exactly, is a success and keeps its place in the order.
    if (std::find(sources.begin(), sources.end(), source) != sources.end())
        return Success;
    CKey net;
    // With three sources the new one is stored as "4". LastUsedSource is left as it is.
    if (!Ok(net.Create(ERoot::LocalMachine, ProductsKey(packed) + u"\\SourceList\\Net")) ||
        !Ok(net.WriteString(Decimal(static_cast<long long>(sources.size() + 1)), source)))
        return FunctionFailed;
    return Success;
}

std::uint32_t SourceListEnumSources(std::u16string_view product, std::uint32_t index, char16_t* buffer,
                                    std::uint32_t* size)
{
    if (RegisteredPacked(product).empty())
        return PackedCode(product).empty() ? InvalidParameter : UnknownProduct;
    std::vector<std::u16string> sources = ProductSources(product);
    // The index starts at 0 and follows number order, so the source stored as "1" has index 0.
    if (index >= sources.size())
        return NoMoreItems;
    return CopyOut(sources[index], buffer, size);
}

} // namespace Installer
