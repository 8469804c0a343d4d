/*
 * Reads an ELF file's section headers and dynamic symbols through a descriptor, and checks each
 * offset and size against the file before using it. ReadImageInfo finds the symbol table, then
 * matches each name against the runtime prefixes and, for defined functions, against the mangled
 * form of a static Instantiate. The same table of runtimes serves the live check of this process
 * and the conversion of the bit mask to text and back, so a new runtime needs an entry there and a
 * bit in the header. No code of the examined library runs.
 */
#include "app/ImageInfo.h"

#include "app/Roster.h"

#include <cstring>
#include <dlfcn.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kit {

namespace {

// No library of ours has tables anywhere near this large.
constexpr uint64 kMaxTable = 64u << 20;

// The prefix is searched for in a file's symbols; the entry point is looked up in the running
// process.
struct RuntimeName
{
    uint32 bit;
    const char* name;
    const char* symbolPrefix;
    const char* entryPoint; // defined once the runtime is loaded
};

constexpr RuntimeName kRuntimes[] = {
    {kRuntimeAddress, "address", "__asan_", "__asan_init"},
    {kRuntimeThread, "thread", "__tsan_", "__tsan_init"},
    {kRuntimeUndefined, "undefined", "__ubsan_", "__ubsan_handle_type_mismatch_v1"},
};

bool ReadAt(int fd, uint64 offset, uint64 size, uint64 fileSize, std::string* out)
{
    // The order matters: once offset is known to lie within the file, fileSize - offset cannot
    // wrap. With a file of 1000 bytes, offset 900 and size 200 are refused because 200 is more
    // than the 100 left.
    if (size > kMaxTable || offset > fileSize || size > fileSize - offset)
        return false;
    out->assign(static_cast<size_t>(size), '\0');
    size_t got = 0;
    while (got < out->size()) {
        const ssize_t n
            = pread(fd, out->data() + got, out->size() - got, static_cast<off_t>(offset + got));
        // Short reads are continued, but zero means the file ended early, perhaps cut since its
        // size was taken, and counts as failure.
        if (n <= 0)
            return false;
        got += static_cast<size_t>(n);
    }
    return true;
}

// "_ZN" + (length, name)... + "11InstantiateEP8BMessage" -> "A::B".
bool ClassOfInstantiate(const char* symbol, std::string* className)
{
    // For "_ZN3Foo3Bar11InstantiateEP8BMessage" the loop takes 3 and "Foo", then 3 and "Bar",
    // finds the tail and gives "Foo::Bar". The tail is compared before a length is read, since its
    // own "11Instantiate" would pass as one more name.
    static constexpr char kTail[] = "11InstantiateEP8BMessage";
    if (std::strncmp(symbol, "_ZN", 3) != 0)
        return false;
    const char* p = symbol + 3;
    std::string name;
    while (std::strcmp(p, kTail) != 0) {
        size_t length = 0;
        // This also stops at the end of the string, so a symbol without the tail ends here.
        if (*p < '1' || *p > '9')
            return false;
        // The bound stops the number at four digits, so a long run of digits cannot overflow it.
        while (*p >= '0' && *p <= '9' && length < 1000)
            length = length * 10 + static_cast<size_t>(*p++ - '0');
        // The name must not claim more characters than the symbol still has.
        if (strnlen(p, length) < length)
            return false;
        if (!name.empty())
            name += "::";
        name.append(p, length);
        p += length;
    }
    if (!IsValidClassName(name.c_str()))
        return false;
    *className = std::move(name);
    return true;
}

} // namespace

status_t ReadImageInfo(int fd, ImageInfo* info)
{
    *info = {};
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        return B_BAD_DATA;
    const uint64 fileSize = static_cast<uint64>(st.st_size);
    std::string bytes;
    if (!ReadAt(fd, 0, sizeof(ElfW(Ehdr)), fileSize, &bytes))
        return B_BAD_DATA;
    ElfW(Ehdr) header;
    std::memcpy(&header, bytes.data(), sizeof header);
    static const unsigned char kIdent[]
        = {ELFMAG0, ELFMAG1, ELFMAG2, ELFMAG3, sizeof(void*) == 8 ? ELFCLASS64 : ELFCLASS32,
            __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__ ? ELFDATA2LSB : ELFDATA2MSB};
    // The structures below are copied straight from the file, so word size, byte order and entry
    // size must be those of this process.
    if (std::memcmp(header.e_ident, kIdent, sizeof kIdent) != 0
        || header.e_shentsize != sizeof(ElfW(Shdr)) || header.e_shnum == 0)
        return B_BAD_DATA;
    std::string sectionBytes;
    if (!ReadAt(fd, header.e_shoff, uint64(header.e_shnum) * sizeof(ElfW(Shdr)), fileSize,
            &sectionBytes))
        return B_BAD_DATA;
    // Copied into a vector of headers, because the bytes in a string need not be aligned for them.
    std::vector<ElfW(Shdr)> sections(header.e_shnum);
    std::memcpy(sections.data(), sectionBytes.data(), sectionBytes.size());
    for (const ElfW(Shdr) & section : sections) {
        if (section.sh_type != SHT_DYNSYM)
            continue;
        // sh_link is the index of the string table that holds the symbols' names, and it comes
        // from the file, so it is checked before use.
        if (section.sh_entsize != sizeof(ElfW(Sym)) || section.sh_link >= sections.size())
            return B_BAD_DATA;
        const ElfW(Shdr)& strings = sections[section.sh_link];
        std::string symbols, names;
        if (!ReadAt(fd, section.sh_offset, section.sh_size, fileSize, &symbols)
            || !ReadAt(fd, strings.sh_offset, strings.sh_size, fileSize, &names))
            return B_BAD_DATA;
        names.push_back('\0'); // every name ends inside the table
        for (size_t at = 0; at + sizeof(ElfW(Sym)) <= symbols.size(); at += sizeof(ElfW(Sym))) {
            ElfW(Sym) symbol;
            std::memcpy(&symbol, symbols.data() + at, sizeof symbol);
            // The added zero counts in the size: an offset just at the old end gives an empty name
            // instead of an error.
            if (symbol.st_name >= names.size())
                return B_BAD_DATA;
            const char* name = names.data() + symbol.st_name;
            // Undefined symbols count here too, since a library that calls a runtime lists its
            // functions without defining them.
            for (const RuntimeName& runtime : kRuntimes) {
                if (std::strncmp(name, runtime.symbolPrefix, std::strlen(runtime.symbolPrefix))
                    == 0)
                    info->runtimes |= runtime.bit;
            }
            const unsigned bind = ELF64_ST_BIND(symbol.st_info);
            std::string className;
            // An undefined Instantiate belongs to some other library, and a local one is not
            // offered to others, so neither counts as a class of this file.
            if (symbol.st_shndx != SHN_UNDEF && ELF64_ST_TYPE(symbol.st_info) == STT_FUNC
                && (bind == STB_GLOBAL || bind == STB_WEAK) && ClassOfInstantiate(name, &className))
                info->classes.push_back(std::move(className));
        }
        return B_OK;
    }
    return B_OK; // no dynamic symbols: nothing to rebuild, no runtime
}

uint32 LoadedRuntimes()
{
    uint32 runtimes = 0;
    for (const RuntimeName& runtime : kRuntimes) {
        // The lookup covers the program and the libraries in global scope; the function found is
        // not called.
        if (dlsym(RTLD_DEFAULT, runtime.entryPoint) != nullptr)
            runtimes |= runtime.bit;
    }
    return runtimes;
}

std::string RuntimeNames(uint32 runtimes)
{
    // Names follow the order of the table: 5 (1 + 4) gives "address,undefined".
    std::string names;
    for (const RuntimeName& runtime : kRuntimes) {
        if (runtimes & runtime.bit)
            names += (names.empty() ? "" : ",") + std::string(runtime.name);
    }
    return names.empty() ? "none" : names;
}

bool ParseRuntimeNames(const std::string& names, uint32* runtimes)
{
    *runtimes = 0;
    if (names == "none")
        return true;
    size_t start = 0;
    // With <= an empty piece is still looked at, so "" and "address," both fail as unknown names.
    // In the latter start becomes 8, equal to the size, and the last piece is empty. On failure
    // the bits of the names before the bad one stay in the result.
    while (start <= names.size()) {
        size_t end = names.find(',', start);
        if (end == std::string::npos)
            end = names.size();
        const std::string name = names.substr(start, end - start);
        bool known = false;
        for (const RuntimeName& runtime : kRuntimes) {
            if (name == runtime.name) {
                *runtimes |= runtime.bit;
                known = true;
            }
        }
        if (!known)
            return false;
        start = end + 1;
    }
    return true;
}

} // namespace kit
