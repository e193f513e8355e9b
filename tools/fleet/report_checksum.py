"""The report format's checksum (its own CRC-32 variant) and the counter
value I it gives, for the fleet tools and their checks."""


def _checksum_table():
    table = []
    for n in range(256):
        v = n + 1
        for _ in range(8):
            v = (v >> 1) ^ 0xEDB88320 if v & 1 else v >> 1
        table.append(v)
    return table


_TABLE = _checksum_table()


def checksum(data):
    """8 hex digits; the empty text's is FFFFFFFF."""
    if not data:
        return 'FFFFFFFF'
    crc = 0xFFFFFFFF
    for b in data:
        crc = (crc >> 8) ^ _TABLE[(b ^ crc) & 0xFF]
    return '%08X' % (crc ^ 0xFFFFFFFF)


def counter_value(n):
    """The host record's I for the counter value n: signed(checksum(decimal
    n) XOR (n + 1))."""
    v = int(checksum(str(n).encode()), 16) ^ ((n + 1) & 0xFFFFFFFF)
    return v - (1 << 32) if v >= 1 << 31 else v
