package qvo.vurn.server;

import java.io.FileDescriptor;
import java.io.FileInputStream;
import java.io.FileOutputStream;
import java.io.IOException;
import java.io.InputStream;
import java.io.OutputStream;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Paths;
import java.security.GeneralSecurityException;
import javax.crypto.Cipher;
import javax.crypto.spec.SecretKeySpec;

/**
 * Opens the sealed reports of vurnmsb stations, checks them and splits them
 * into their fields, as the C++ opener library does: the same statuses and
 * the same values.
 *
 * <p>Reports come from stations the server does not control: every input
 * gives a result with a status, never an exception. One opener may serve any
 * number of threads at once; each thread gets its own two ciphers, whose key
 * schedules are made once.
 *
 * <pre>{@code
 * ReportOpener opener = new ReportOpener(ServerSettings.parse(settingsText));
 * OpenedReport report = opener.open(line);
 * if (report.ok()) {
 *     byte[] stationKey = report.fields().get("1");
 * } else {
 *     log(report.status().jsonName() + ": " + report.message());
 * }
 * }</pre>
 *
 * <p>{@link #main} is the command line: one report per line of standard
 * input (or a file), one JSON object per line, as {@code vurn open --batch}
 * prints them.
 */
public final class ReportOpener {
    /** The size limit unless one is given: 1 MiB. */
    public static final int DEFAULT_SIZE_LIMIT = 1 << 20;

    private final ServerSettings settings;
    private final int sizeLimit;
    private final ThreadLocal<Work> work;

    /**
     * An opener with the default size limit.
     *
     * @param settings the four settings the stations were built with
     */
    public ReportOpener(ServerSettings settings) {
        this(settings, DEFAULT_SIZE_LIMIT);
    }

    /**
     * An opener that refuses reports longer than {@code sizeLimit} bytes.
     *
     * @param settings the four settings the stations were built with
     * @param sizeLimit the longest report opened, in bytes (at least 1)
     * @throws IllegalArgumentException when the size limit is below 1
     * @throws IllegalStateException when this JVM has no Blowfish cipher
     */
    public ReportOpener(ServerSettings settings, int sizeLimit) {
        if (sizeLimit < 1) throw new IllegalArgumentException("the size limit must be at least 1 byte");
        this.settings = settings;
        this.sizeLimit = sizeLimit;
        this.work = ThreadLocal.withInitial(Work::new);
        work.get();  // a JVM without Blowfish fails here, not on the first report
    }

    /**
     * The size limit of this opener.
     *
     * @return the longest report this opener opens, in bytes
     */
    public int sizeLimit() {
        return sizeLimit;
    }

    // ---------------------------------------------------------------- seal

    /**
     * Blowfish in ECB mode, one block at a time over whole arrays: cipher
     * feedback decryption needs only the encryption of the IV and of each
     * ciphertext block before the current one, all known in advance, so a
     * whole sealed text takes one call, and the key is scheduled once.
     */
    private static Cipher blockCipher(byte[] key) {
        try {
            Cipher c = Cipher.getInstance("Blowfish/ECB/NoPadding");
            c.init(Cipher.ENCRYPT_MODE, new SecretKeySpec(key, "Blowfish"));
            return c;
        } catch (GeneralSecurityException e) {
            throw new IllegalStateException("this JVM has no Blowfish cipher for these keys", e);
        }
    }

    /** The ciphers and buffers of one thread. */
    private final class Work {
        final Cipher reportCipher = blockCipher(settings.reportKey);
        final Cipher hostCipher = blockCipher(settings.hostKey);
        final Plain report = new Plain();
        final Plain host = new Plain();
        byte[] stream = new byte[1024];
    }

    /** A decoded and decrypted text: bytes [4, end) are the plaintext. */
    private static final class Plain {
        byte[] bytes = new byte[1024];
        int end;
    }

    private static final int NOT_SEALED = 0, CUT_SHORT = 1, SEALED = 2;
    private static final byte NO_DIGIT = -1;
    private static final byte[] REPORT_DIGITS = digits(';'), RECORD_DIGITS = digits('/');

    /** The digit values of an alphabet whose 64th digit is the one given. */
    private static byte[] digits(char sixtyFourth) {
        byte[] d = new byte[256];
        java.util.Arrays.fill(d, NO_DIGIT);
        String alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+" + sixtyFourth;
        for (int i = 0; i < 64; ++i) d[alphabet.charAt(i)] = (byte) i;
        return d;
    }

    /**
     * Opens sealed text: the one base64 text the station writes for its
     * bytes (a report writes the 64th digit as {@code ;}, a host record as
     * {@code /}, each refusing the other's; padding only as the last group's
     * third and fourth character; zero bits after the last byte), the
     * 4-byte marker, the plaintext and one NUL that ends the block. A cut
     * text keeps its complete groups, so that a cut report (its marker
     * matches) is told from something else.
     */
    private int openSealed(byte[] text, int from, int to, boolean isReport, Cipher cipher, Work w, Plain out) {
        byte[] digits = isReport ? REPORT_DIGITS : RECORD_DIGITS;
        int n = to - from;
        int pads = 0;
        while (pads < n && pads < 3 && text[to - 1 - pads] == '=') ++pads;
        int firstPad = (n - pads) % 4;
        if (pads > 2 || (pads == 1 && firstPad < 2) || (pads == 2 && firstPad != 2)) return NOT_SEALED;
        for (int i = from; i < to - pads; ++i) {
            if (digits[text[i] & 0xFF] == NO_DIGIT) return NOT_SEALED;
        }
        int whole = n - n % 4;
        // The station's encoder leaves the bits after the last byte zero.
        if (n % 4 == 0 && pads == 1 && (digits[text[to - 2] & 0xFF] & 0x03) != 0) return NOT_SEALED;
        if (n % 4 == 0 && pads == 2 && (digits[text[to - 3] & 0xFF] & 0x0F) != 0) return NOT_SEALED;
        int length = whole / 4 * 3 - (n % 4 == 0 ? pads : 0);
        if (length < 4) return NOT_SEALED;

        int blocks = (length + 7) / 8;
        if (out.bytes.length < blocks * 8) out.bytes = new byte[blocks * 16];
        byte[] block = out.bytes;
        for (int i = from, o = 0; i < from + whole; i += 4, o += 3) {
            // The bytes a '=' stands in for lie past the length and are never read.
            int v = (digits[text[i] & 0xFF] & 0x3F) << 18 | (digits[text[i + 1] & 0xFF] & 0x3F) << 12
                    | (digits[text[i + 2] & 0xFF] & 0x3F) << 6 | (digits[text[i + 3] & 0xFF] & 0x3F);
            block[o] = (byte) (v >> 16);
            block[o + 1] = (byte) (v >> 8);
            block[o + 2] = (byte) v;
        }

        // The keystream: the IV, then every ciphertext block but the last, encrypted.
        if (w.stream.length < blocks * 8) w.stream = new byte[blocks * 16];
        byte[] stream = w.stream;
        System.arraycopy(settings.sealIv, 0, stream, 0, 8);
        System.arraycopy(block, 0, stream, 8, (blocks - 1) * 8);
        try {
            cipher.doFinal(stream, 0, blocks * 8, stream, 0);
        } catch (GeneralSecurityException e) {
            return NOT_SEALED;  // cannot happen: whole blocks, no padding
        }
        for (int i = 0; i < length; ++i) block[i] ^= stream[i];

        for (int i = 0; i < 4; ++i) {
            if (block[i] != settings.sealMarker[i]) return NOT_SEALED;
        }
        int end = 4;
        while (end < length && block[end] != 0) ++end;
        if (end == length) return CUT_SHORT;
        // The station's block ends with its one NUL: anything after it was added.
        if (end != length - 1 || whole != n) return NOT_SEALED;
        out.end = end;
        return SEALED;
    }

    // --------------------------------------------------------------- forms

    private static boolean digit(byte c) {
        return c >= '0' && c <= '9';
    }

    private static boolean isUpperHex(byte[] t, int from, int to, int length) {
        if (to - from != length) return false;
        for (int i = from; i < to; ++i) {
            byte c = t[i];
            if (!digit(c) && !(c >= 'A' && c <= 'F')) return false;
        }
        return true;
    }

    private static boolean equalsText(byte[] t, int from, int to, String s) {
        if (to - from != s.length()) return false;
        for (int i = 0; i < s.length(); ++i) {
            if (t[from + i] != (byte) s.charAt(i)) return false;
        }
        return true;
    }

    private static boolean startsWith(byte[] t, int from, int to, String s) {
        return to - from >= s.length() && equalsText(t, from, from + s.length(), s);
    }

    /** A signed 32-bit decimal as the station writes one (no '+', no leading zero, not "-0"). */
    static boolean isSignedDecimal(byte[] t, int from, int to) {
        return signedDecimal(t, from, to) != null;
    }

    private static Long signedDecimal(byte[] t, int from, int to) {
        boolean negative = to > from && t[from] == '-';
        int d = negative ? from + 1 : from;
        if (d == to || to - d > 10 || (t[d] == '0' && (to - d > 1 || negative))) return null;
        long n = 0;
        for (int i = d; i < to; ++i) {
            if (!digit(t[i])) return null;
            n = n * 10 + (t[i] - '0');
        }
        if (negative) n = -n;
        return n < Integer.MIN_VALUE || n > Integer.MAX_VALUE ? null : n;
    }

    private static int indexOf(byte[] t, byte c, int from, int to) {
        for (int i = from; i < to; ++i) {
            if (t[i] == c) return i;
        }
        return -1;
    }

    private static int lastIndexOf(byte[] t, String s, int from, int to) {
        for (int i = to - s.length(); i >= from; --i) {
            if (equalsText(t, i, i + s.length(), s)) return i;
        }
        return -1;
    }

    private interface Form {
        boolean test(byte[] t, int from, int to);
    }

    private static Form fragment(char second, int digits) {
        return (t, f, e) -> e - f >= 2 && t[f] == '0' && t[f + 1] == second
                && (e - f == 2 || isUpperHex(t, f + 2, e, digits));
    }

    /** "E" and the library's version, digits and dots (none when the station could not read it). */
    private static boolean isVersion(byte[] t, int f, int e) {
        if (e == f || t[f] != 'E') return false;
        for (int i = f + 1; i < e; ++i) {
            if (!digit(t[i]) && t[i] != '.') return false;
        }
        return true;
    }

    private static boolean isOsVersion(byte[] t, int f, int e) {
        int count = 0, start = f;
        while (true) {
            int dot = indexOf(t, (byte) '.', start, e);
            if (!isSignedDecimal(t, start, dot < 0 ? e : dot)) return false;
            ++count;
            if (dot < 0) break;
            start = dot + 1;
        }
        return count == 8;
    }

    private static final String[] KEYS = {
        "1", "28", "3", "50", "2", "56", "36", "35", "41", "42", "43", "44", "45", "46", "47", "60"};
    // Every report has the station key, the network key, field 3, the
    // version and the seven digests; only 50, 56, 36 and 35 may be left out.
    // "60" is written too, but its absence has a status of its own.
    private static final boolean[] REQUIRED = {
        true, true, true, false, true, false, false, false, true, true, true, true, true, true, true, false};
    private static final Form[] FORMS = {
        (t, f, e) -> isUpperHex(t, f, e, 8),
        (t, f, e) -> equalsText(t, f, e, "0") || isUpperHex(t, f, e, 8),
        (t, f, e) -> equalsText(t, f, e, "30"),
        null,
        ReportOpener::isVersion,
        (t, f, e) -> equalsText(t, f, e, "0") || equalsText(t, f, e, "1") || equalsText(t, f, e, "4")
                || equalsText(t, f, e, "8"),
        // The browser's code and version: a station short of memory may
        // leave out the code, so any text but the empty one, which the
        // station leaves out.
        (t, f, e) -> e > f,
        ReportOpener::isOsVersion,
        fragment('0', 16), fragment('1', 16), fragment('2', 16), fragment('3', 16),
        fragment('4', 8), fragment('5', 8), fragment('6', 8),
        (t, f, e) -> e > f,
    };

    /** Keys of unknown or misplaced fields are named by at most this many bytes. */
    private static final int KEY_SHOWN = 8;

    private static byte[] slice(byte[] t, int from, int to) {
        return java.util.Arrays.copyOfRange(t, from, to);
    }

    private static boolean fail(OpenedReport out, byte[] key) {
        out.status = OpenStatus.FIELD_NOT_IN_FORM;
        out.field = key;
        out.fields.reset();
        out.request.reset();
        return false;
    }

    private static boolean fail(OpenedReport out, String key) {
        return fail(out, key.getBytes(StandardCharsets.ISO_8859_1));
    }

    /** Field 50's pairs; body ends with "|32=0|". */
    private static boolean splitRequest(byte[] t, int from, int to, OpenedReport out) {
        int bar = indexOf(t, (byte) '|', from, to);
        if (!startsWith(t, from, to, "6=") || bar < 0 || !isSignedDecimal(t, from + 2, bar)) return false;
        int rest = bar + 1;
        if (!startsWith(t, rest, to, "7=0|")) return false;
        out.request.add("6", slice(t, from + 2, bar));
        out.request.add("7", slice(t, rest + 2, rest + 3));
        rest += 4;
        if (!equalsText(t, rest, to, "32=0|")) {
            // What stands between "8=" and the closing "|32=0|" is the
            // caller's text, whatever bytes it holds.
            if (!startsWith(t, rest, to, "8=") || to - rest <= 8) return false;
            out.request.add("8", slice(t, rest + 2, to - 6));
        }
        out.request.add("32", slice(t, to - 2, to - 1));
        return true;
    }

    private static boolean splitReport(byte[] t, int begin, int end, OpenedReport out) {
        if (!startsWith(t, begin, end, "3|")) return fail(out, OpenedReport.REPORT_PREFIX);
        int pos = begin + 2, next = 0;
        while (pos < end) {
            int eq = indexOf(t, (byte) '=', pos, end);
            int keyEnd = eq < 0 ? end : eq;
            int form = next;
            while (form < KEYS.length && !equalsText(t, pos, keyEnd, KEYS[form])) ++form;
            if (eq < 0 || form == KEYS.length) return fail(out, slice(t, pos, Math.min(keyEnd, pos + KEY_SHOWN)));
            for (int skipped = next; skipped < form; ++skipped) {
                if (REQUIRED[skipped]) return fail(out, KEYS[skipped]);
            }
            int valueEnd;
            if (FORMS[form] == null) {
                // Field 50 ends at the last "|32=0||2=": everything after it
                // is the station's own tail, which cannot hold that text.
                int close = lastIndexOf(t, "|32=0||2=", begin, end);
                if (close <= eq) return fail(out, KEYS[form]);
                valueEnd = close + 6;
                if (!splitRequest(t, eq + 1, valueEnd, out)) return fail(out, KEYS[form]);
                pos = close + 7;
            } else {
                int bar = indexOf(t, (byte) '|', eq + 1, end);
                valueEnd = bar < 0 ? end : bar;
                // The last field has no "|" after it.
                if (!FORMS[form].test(t, eq + 1, valueEnd) || bar == end - 1) return fail(out, KEYS[form]);
                pos = bar < 0 ? end : bar + 1;
            }
            out.fields.add(KEYS[form], slice(t, eq + 1, valueEnd));
            next = form + 1;
        }
        for (int rest = next; rest < KEYS.length; ++rest) {
            if (REQUIRED[rest]) return fail(out, KEYS[rest]);
        }
        return true;
    }

    private static final String[] LETTERS = {"A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M"};

    /**
     * Splits a host record's plaintext "A=..;B=..; .. M=;": A to J from the
     * start, where their forms are fixed, M and L from the end, so that K
     * (the host path) may hold ";L=..;". Returns null or the letter of the
     * first field not in its form.
     */
    static String splitHostRecord(byte[] t, byte[][] values) {
        return splitHostRecord(t, 0, t.length, values);
    }

    private static String splitHostRecord(byte[] t, int begin, int end, byte[][] values) {
        int pos = begin;
        for (int i = 0; i < 10; ++i) {
            String letter = LETTERS[i];
            if (end - pos < 2 || t[pos] != letter.charAt(0) || t[pos + 1] != '=') return letter;
            pos += 2;
            int semi = indexOf(t, (byte) ';', pos, end);
            if (semi < 0) return letter;
            boolean inForm;
            if (i < 6) {
                inForm = isUpperHex(t, pos, semi, 8);
            } else if (i == 6) {
                // MM/DD/YYYY hh:mm:ss, or empty when the station had no local time.
                String shape = "00/00/0000 00:00:00";
                inForm = semi == pos || semi - pos == shape.length();
                for (int k = 0; inForm && k < semi - pos; ++k) {
                    inForm = shape.charAt(k) == '0' ? digit(t[pos + k]) : t[pos + k] == shape.charAt(k);
                }
            } else if (i == 9) {
                inForm = true;  // J: the host text, empty in every report; it ends at its ';'
            } else {
                inForm = isSignedDecimal(t, pos, semi);
            }
            if (!inForm) return letter;
            values[i] = slice(t, pos, semi);
            pos = semi + 1;
        }
        if (!startsWith(t, pos, end, "K=")) return "K";
        pos += 2;
        int pathStart = pos;
        if (end < pathStart + 7 || !equalsText(t, end - 4, end, ";M=;")) return "M";
        int lEnd = end - 4, lStart = lEnd;
        while (lStart > pathStart && (digit(t[lStart - 1]) || t[lStart - 1] == '-')) --lStart;
        if (lStart < pathStart + 3 || !equalsText(t, lStart - 3, lStart, ";L=") || !isSignedDecimal(t, lStart, lEnd)) {
            return "L";
        }
        values[10] = slice(t, pathStart, lStart - 3);
        values[11] = slice(t, lStart, lEnd);
        values[12] = new byte[0];
        return null;
    }

    // ---------------------------------------------------------------- open

    /**
     * Opens a report.
     *
     * @param report the text an operation returned, exactly: no blank or
     *     line end around it (the command line trims those first)
     * @return the report as far as it opened, with its status; never null
     */
    public OpenedReport open(byte[] report) {
        return open(report, 0, report.length);
    }

    /**
     * Opens the report that stands in {@code text[from, to)}.
     *
     * @param text bytes holding the report
     * @param from the index of its first byte
     * @param to the index after its last byte
     * @return the report as far as it opened, with its status; never null
     * @throws IndexOutOfBoundsException when the range is not inside text
     */
    public OpenedReport open(byte[] text, int from, int to) {
        java.util.Objects.checkFromToIndex(from, to, text.length);
        OpenedReport out = new OpenedReport();
        if (to - from > sizeLimit) {
            out.status = OpenStatus.TOO_LARGE;
            return out;
        }
        Work w = work.get();
        Plain plain = w.report;
        int outcome = openSealed(text, from, to, true, w.reportCipher, w, plain);
        if (outcome != SEALED) {
            out.status = outcome == CUT_SHORT ? OpenStatus.TRUNCATED : OpenStatus.NOT_A_REPORT;
            return out;
        }
        if (!splitReport(plain.bytes, 4, plain.end, out)) return out;
        byte[] host = out.fields.get("60");
        if (host == null) {
            out.status = OpenStatus.HOST_RECORD_MISSING;
            return out;
        }
        Plain record = w.host;
        if (openSealed(host, 0, host.length, false, w.hostCipher, w, record) != SEALED) {
            out.status = OpenStatus.HOST_RECORD_DOES_NOT_OPEN;
            return out;
        }
        byte[][] values = new byte[13][];
        String bad = splitHostRecord(record.bytes, 4, record.end, values);
        if (bad != null) {
            out.status = OpenStatus.FIELD_NOT_IN_FORM;
            out.field = ("host_record." + bad).getBytes(StandardCharsets.ISO_8859_1);
            return out;
        }
        for (int i = 0; i < 13; ++i) out.hostRecord.add(LETTERS[i], values[i]);
        out.timeChecksumOk = checksumMatches(values[6], values[7]);
        out.pathChecksumOk = checksumMatches(values[10], values[11]);
        out.status = out.timeChecksumOk && out.pathChecksumOk ? OpenStatus.OPENED : OpenStatus.CHECK_FAILED;
        return out;
    }

    /**
     * The same for a report held as text, its characters taken as bytes
     * (ISO-8859-1; a report is printable ASCII).
     *
     * @param report the text an operation returned
     * @return the report as far as it opened, with its status; never null
     */
    public OpenedReport open(String report) {
        return open(report.getBytes(StandardCharsets.ISO_8859_1));
    }

    private static boolean checksumMatches(byte[] text, byte[] written) {
        Long value = signedDecimal(written, 0, written.length);
        return value != null && value == signedChecksum(text);
    }

    // ------------------------------------------------------------ checksum

    private static final int[] TABLE = new int[256];

    static {
        // Entry n is the reflected reduction of n + 1, not of n: the table
        // sits one place lower than the standard CRC-32 table.
        for (int n = 0; n < 256; ++n) {
            int v = n + 1;
            for (int bit = 0; bit < 8; ++bit) v = (v & 1) != 0 ? (v >>> 1) ^ 0xEDB88320 : v >>> 1;
            TABLE[n] = v;
        }
    }

    /**
     * The report's checksum (fields 6, H and L) of any bytes.
     *
     * @param bytes the bytes, for instance of G or K
     * @return the checksum read as a signed 32-bit number (-1 for no bytes)
     */
    public static int signedChecksum(byte[] bytes) {
        if (bytes.length == 0) return -1;
        int crc = 0xFFFFFFFF;
        for (byte b : bytes) crc = (crc >>> 8) ^ TABLE[(b ^ crc) & 0xFF];
        return ~crc;
    }

    /**
     * Field I of the report made when the station's counter stood at n.
     *
     * @param n the counter, 0 to 4294967295
     * @return the value field I then holds
     */
    public static int sequenceValue(long n) {
        long next = n == 0xFFFFFFFFL ? n : n + 1;  // the station's counter stops at its limit
        return signedChecksum(Long.toString(n).getBytes(StandardCharsets.US_ASCII)) ^ (int) next;
    }

    // ---------------------------------------------------------------- main

    private static boolean isBlank(byte c) {
        return c == ' ' || c == '\t' || c == '\r' || c == '\n';
    }

    /**
     * Lines of the input, read in blocks. A line ends at LF; a last line
     * without one is a line too. The blanks around a line (space, tab, CR,
     * LF) are no part of its report and do not count towards the limit; a
     * line longer than the limit is read past, not kept.
     */
    private static final class LineReader {
        private final InputStream in;
        private final int limit;
        private final byte[] buffer = new byte[1 << 16];
        private int pos, size;
        private byte[] line = new byte[1 << 12];
        int length;
        boolean tooLong;

        LineReader(InputStream in, int limit) {
            this.in = in;
            this.limit = limit;
        }

        private void append(int from, int to) {
            if (tooLong) return;
            if (length == 0) {
                while (from < to && isBlank(buffer[from])) ++from;
            }
            int n = to - from;
            if (line.length < length + n) line = java.util.Arrays.copyOf(line, Math.max(2 * line.length, length + n));
            System.arraycopy(buffer, from, line, length, n);
            length += n;
            if (length > limit) {
                // Blanks at the end may still go; anything more is too much.
                trimEnd();
                if (length > limit) {
                    tooLong = true;
                    length = 0;
                }
            }
        }

        /** False at the end of the input; else the line is in line[0, length) and tooLong is set. */
        boolean next() throws IOException {
            length = 0;
            tooLong = false;
            boolean any = false;
            while (true) {
                if (pos == size) {
                    size = in.read(buffer, 0, buffer.length);
                    pos = 0;
                    if (size <= 0) {
                        size = 0;
                        trimEnd();
                        return any;
                    }
                }
                any = true;
                int nl = pos;
                while (nl < size && buffer[nl] != '\n') ++nl;
                append(pos, nl);
                if (nl < size) {
                    pos = nl + 1;
                    trimEnd();
                    return true;
                }
                pos = size;
            }
        }

        private void trimEnd() {
            while (length > 0 && isBlank(line[length - 1])) --length;
        }
    }

    private static final String USAGE =
            "usage: java -jar vurn-server.jar --settings FILE [--code-page N] [--bytes] [--max-size BYTES] [--] [FILE|-]\n"
            + "  Opens one report per line of FILE or standard input and prints one JSON\n"
            + "  object per line, in the same order, as vurn open --batch does. Blanks, tabs,\n"
            + "  CR and LF around a report are not part of it.\n"
            + "  Exit status 0 when every report opened, 1 when any did not, 2 for a usage\n"
            + "  error, 3 when the input could not be read or the output not written.\n"
            + "  --settings FILE   the settings the stations were built with: seal_marker,\n"
            + "                    seal_iv, report_key and host_key\n"
            + "  --code-page N     the stations' ANSI code page, which texts are shown in:\n"
            + "                    874, 1250 to 1258 (default 1252, Western)\n"
            + "  --bytes           every value, the field and the error as hex of their bytes\n"
            + "  --max-size BYTES  refuse a report longer than this (default 1048576)\n"
            + "  --                ends the options\n"
            + "  --help            this text\n";

    private static final int INPUT_OUTPUT_FAILED = 3;

    private static int usage(String message) {
        System.err.println("ReportOpener: " + message + " (see --help)");
        return 2;
    }

    /**
     * The command line, with its streams given.
     *
     * @param args the arguments of {@link #main}
     * @param in the input when no file is named
     * @param out where the JSON lines go
     * @return the exit status
     */
    static int run(String[] args, InputStream in, OutputStream out) {
        String settingsPath = null, inputPath = null;
        int codePage = 1252;
        boolean bytes = false, optionsEnded = false;
        int limit = DEFAULT_SIZE_LIMIT;
        for (int i = 0; i < args.length; ++i) {
            String a = args[i];
            boolean hasValue = i + 1 < args.length;
            if (optionsEnded || a.equals("-") || !a.startsWith("-")) {
                if (inputPath != null) return usage("takes one input file");
                inputPath = a;
            } else if (a.equals("--")) {
                optionsEnded = true;
            } else if (a.equals("--help") || a.equals("-h")) {
                try {
                    out.write(USAGE.getBytes(StandardCharsets.US_ASCII));
                    out.flush();
                    return 0;
                } catch (IOException e) {
                    return INPUT_OUTPUT_FAILED;
                }
            } else if (a.equals("--settings") && hasValue) {
                settingsPath = args[++i];
            } else if (a.equals("--code-page") && hasValue) {
                try {
                    codePage = Integer.parseInt(args[++i]);
                } catch (NumberFormatException e) {
                    codePage = -1;
                }
                if (OpenedReport.codePage(codePage) == null) return usage("--code-page must be one of 874, 1250 to 1258");
            } else if (a.equals("--max-size") && hasValue) {
                try {
                    limit = Integer.parseInt(args[++i]);
                } catch (NumberFormatException e) {
                    limit = 0;
                }
                if (limit < 1 || limit > (1 << 30)) return usage("--max-size needs a number of bytes from 1 to 1073741824");
            } else if (a.equals("--bytes")) {
                bytes = true;
            } else {
                String shown = a.length() > 40 ? a.substring(0, 40) : a;
                return usage("unknown or incomplete option "
                        + OpenedReport.quoted(shown.getBytes(StandardCharsets.UTF_8)));
            }
        }
        if (settingsPath == null) return usage("--settings FILE is needed");
        String shownPath = OpenedReport.quoted(settingsPath.getBytes(StandardCharsets.UTF_8));
        ServerSettings settings;
        try {
            settings = ServerSettings.parse(new String(Files.readAllBytes(Paths.get(settingsPath)),
                    StandardCharsets.ISO_8859_1));
        } catch (IOException | java.nio.file.InvalidPathException e) {
            System.err.println("ReportOpener: cannot read settings file " + shownPath);
            return 1;
        } catch (IllegalArgumentException e) {
            System.err.println("ReportOpener: " + shownPath + ": " + e.getMessage());
            return 1;
        }
        ReportOpener opener = new ReportOpener(settings, limit);
        long lines = 0, failed = 0;
        try (InputStream input = inputPath == null || inputPath.equals("-") ? in : new FileInputStream(inputPath)) {
            LineReader reader = new LineReader(input, limit);
            JsonSink sink = new JsonSink(OpenedReport.codePageTable(codePage), bytes);
            try {
                while (reader.next()) {
                    ++lines;
                    OpenedReport report;
                    if (reader.tooLong) {
                        report = new OpenedReport();
                        report.status = OpenStatus.TOO_LARGE;
                    } else {
                        report = opener.open(reader.line, 0, reader.length);
                    }
                    if (!report.ok()) ++failed;
                    report.writeJson(sink);
                    sink.put('\n');
                    if (sink.length >= (1 << 16)) writeOut(sink, out);
                }
            } catch (IOException e) {
                System.err.println("ReportOpener: the input could not be read to its end");
                return INPUT_OUTPUT_FAILED;
            }
            writeOut(sink, out);
            try {
                out.flush();
            } catch (IOException e) {
                throw new OutputFailed(e);
            }
        } catch (OutputFailed e) {
            System.err.println("ReportOpener: the output could not be written: " + e.getCause().getMessage());
            return INPUT_OUTPUT_FAILED;
        } catch (IOException e) {
            String shownInput = OpenedReport.quoted(String.valueOf(inputPath).getBytes(StandardCharsets.UTF_8));
            System.err.println("ReportOpener: cannot read " + shownInput);
            return INPUT_OUTPUT_FAILED;
        }
        if (failed == 0) return 0;
        System.err.println("ReportOpener: " + failed + " of " + lines + " reports did not open");
        return 1;
    }

    private static void writeOut(JsonSink sink, OutputStream out) {
        try {
            sink.writeTo(out);
        } catch (IOException e) {
            throw new OutputFailed(e);
        }
    }

    /** A failed write of the output, told apart from the input's failures. */
    private static final class OutputFailed extends RuntimeException {
        private static final long serialVersionUID = 1L;

        OutputFailed(IOException cause) {
            super(cause);
        }
    }

    /**
     * The command line: {@code java -jar vurn-server.jar --settings FILE
     * [--code-page N] [--bytes] [--max-size BYTES] [--] [FILE|-]}; {@code
     * --help} prints the usage. Exits 0 when every report opened, 1 when any
     * did not, 2 for a usage error and 3 when the input could not be read or
     * the output could not be written.
     *
     * @param args the command line's arguments
     */
    public static void main(String[] args) {
        // The standard streams themselves: System.out would hide a failed write.
        OutputStream out = new FileOutputStream(FileDescriptor.out);
        InputStream in = new FileInputStream(FileDescriptor.in);
        System.exit(run(args, in, out));
    }
}
