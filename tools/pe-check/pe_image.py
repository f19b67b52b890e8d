"""Reads what the loader reads from a 32-bit Windows program or library: the
operating-system versions in its header, the functions it imports at load
time and its resources. Standard library only, so that the
checks run wherever python3 does."""
import struct


class PeError(Exception):
    """The file is not a PE image this reader understands."""


class Import:
    def __init__(self, dll, name=None, ordinal=None):
        self.dll = dll.lower()
        self.name = name
        self.ordinal = ordinal

    def __str__(self):
        return "%s!%s" % (self.dll, self.name if self.name is not None else "#%d" % self.ordinal)


class PeImage:
    IMPORT_DIRECTORY = 1
    RESOURCE_DIRECTORY = 2
    DELAY_IMPORT_DIRECTORY = 13

    def __init__(self, path):
        self.path = path
        with open(path, "rb") as f:
            self.data = f.read()
        self._parse_headers()

    # -- headers -----------------------------------------------------------
    def _parse_headers(self):
        d = self.data
        if len(d) < 0x40 or d[:2] != b"MZ":
            raise PeError("%s: no MZ header" % self.path)
        pe = self._u32(0x3C)
        if d[pe:pe + 4] != b"PE\0\0":
            raise PeError("%s: no PE signature" % self.path)
        (self.machine, sections, _, symbol_table, symbol_count, optional_size, self.characteristics) = \
            struct.unpack_from("<HHIIIHH", d, pe + 4)
        # Names longer than eight bytes stand in the section table as "/offset"
        # into the string table, which follows the symbols (18 bytes each).
        strings = symbol_table + 18 * symbol_count if symbol_table else None
        opt = pe + 24
        magic = self._u16(opt)
        if magic != 0x10B:
            raise PeError("%s: not a 32-bit image (optional header magic %#x)" % (self.path, magic))
        self.image_base = self._u32(opt + 28)
        (self.os_version, self.image_version, self.subsystem_version) = [
            struct.unpack_from("<HH", d, opt + off) for off in (40, 44, 48)]
        self.subsystem = self._u16(opt + 68)
        self.dll_characteristics = self._u16(opt + 70)
        directory_count = self._u32(opt + 92)
        self.directories = [struct.unpack_from("<II", d, opt + 96 + 8 * i)
                            for i in range(min(directory_count, 16))]
        self.sections = []
        table = opt + optional_size
        for i in range(sections):
            (name, virtual_size, rva, raw_size, raw_offset) = struct.unpack_from("<8sIIII", d, table + 40 * i)
            name = name.rstrip(b"\0").decode("latin-1")
            if name[:1] == "/" and name[1:].isdigit() and strings is not None:
                start = strings + int(name[1:])
                name = d[start:d.index(b"\0", start)].decode("latin-1")
            self.sections.append((name, rva, max(virtual_size, raw_size), raw_offset, raw_size))

    def section(self, name):
        """The bytes of the section so named as the file holds them, or None."""
        for (section_name, _, _, raw_offset, raw_size) in self.sections:
            if section_name == name:
                return self.data[raw_offset:raw_offset + raw_size]
        return None

    @property
    def is_dll(self):
        return bool(self.characteristics & 0x2000)

    def directory(self, index):
        return self.directories[index] if index < len(self.directories) else (0, 0)

    # -- addressing ----------------------------------------------------------
    def _u16(self, offset):
        return struct.unpack_from("<H", self.data, offset)[0]

    def _u32(self, offset):
        return struct.unpack_from("<I", self.data, offset)[0]

    def offset(self, rva):
        for (_, start, size, raw_offset, raw_size) in self.sections:
            if start <= rva < start + size:
                if rva - start >= raw_size:
                    raise PeError("%s: RVA %#x lies in uninitialised data" % (self.path, rva))
                return raw_offset + rva - start
        raise PeError("%s: RVA %#x is in no section" % (self.path, rva))

    def text(self, rva):
        start = self.offset(rva)
        end = self.data.index(b"\0", start)
        return self.data[start:end].decode("latin-1")

    # -- imports -------------------------------------------------------------
    def has_delay_imports(self):
        """Whether the image delay-loads libraries (those imports are not read here)."""
        rva, size = self.directory(self.DELAY_IMPORT_DIRECTORY)
        return bool(rva and size)

    def imports(self):
        """Every function imported at load time."""
        found = []
        rva, size = self.directory(self.IMPORT_DIRECTORY)
        if rva and size:
            pos = self.offset(rva)
            while True:
                (lookup, _, _, name_rva, thunks) = struct.unpack_from("<IIIII", self.data, pos)
                if not (lookup or name_rva or thunks):
                    break
                found += self._thunk_list(self.text(name_rva), lookup or thunks)
                pos += 20
        return found

    def _thunk_list(self, dll, rva):
        entries = []
        pos = self.offset(rva)
        while True:
            thunk = self._u32(pos)
            if thunk == 0:
                return entries
            if thunk & 0x80000000:
                entries.append(Import(dll, ordinal=thunk & 0xFFFF))
            else:
                entries.append(Import(dll, name=self.text(thunk + 2)))
            pos += 4

    # -- resources -------------------------------------------------------------
    def resources(self):
        """{(type, name): [(language, bytes), ...]}; type and name are numbers or texts."""
        rva, size = self.directory(self.RESOURCE_DIRECTORY)
        if not (rva and size):
            return {}
        root = self.offset(rva)
        result = {}
        for type_id, type_dir in self._resource_entries(root, 0):
            for name_id, name_dir in self._resource_entries(root, type_dir):
                for language, leaf in self._resource_entries(root, name_dir):
                    data_rva, data_size = struct.unpack_from("<II", self.data, root + leaf)
                    start = self.offset(data_rva)
                    result.setdefault((type_id, name_id), []).append(
                        (language, self.data[start:start + data_size]))
        return result

    def _resource_entries(self, root, directory):
        """(key, offset of the entry's subdirectory or leaf, from the root) per entry."""
        at = root + directory
        named, numbered = struct.unpack_from("<HH", self.data, at + 12)
        for i in range(named + numbered):
            key, target = struct.unpack_from("<II", self.data, at + 16 + 8 * i)
            if key & 0x80000000:
                text = root + (key & 0x7FFFFFFF)
                length = self._u16(text)
                key = self.data[text + 2:text + 2 + 2 * length].decode("utf-16-le")
            yield key, target & 0x7FFFFFFF
