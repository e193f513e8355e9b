package qvo.vurn.server;

import java.io.BufferedInputStream;
import java.io.ByteArrayOutputStream;
import java.io.IOException;
import java.io.InputStream;
import java.io.OutputStream;
import java.io.PrintStream;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Paths;
import java.security.GeneralSecurityException;
import java.util.Arrays;
import java.util.Base64;
import javax.crypto.Cipher;
import javax.crypto.spec.IvParameterSpec;
import javax.crypto.spec.SecretKeySpec;

/**
 * Opens the sealed reports of vurnmsb stations, checks them and splits them
 * into their fields, as the C++ opener library does: the same statuses and
 * the same values.
 *
 * <p>Reports come from stations the server does not control: every input
 * gives a result with a status, never an exception. One opener may serve
 * several threads; each thread gets ciphers of its own.
 *
 * <p>{@code main} reads one report per line of standard input and prints one
 * JSON object per line, as {@code vurn open --batch} does.
 */
public final class ReportOpener {
    public static final int DEFAULT_SIZE_LIMIT = 1 << 20;

    private final ServerSettings settings;
    private final int sizeLimit;
    private final ThreadLocal<Cipher> reportCipher;
    private final ThreadLocal<Cipher> hostCipher;

    public ReportOpener(ServerSettings settings) {
        this(settings, DEFAULT_SIZE_LIMIT);
    }

    public ReportOpener(ServerSettings settings, int sizeLimit) {
        this.settings = settings;
        this.sizeLimit = sizeLimit;
        this.reportCipher = ThreadLocal.withInitial(ReportOpener::newCipher);
        this.hostCipher = ThreadLocal.withInitial(ReportOpener::newCipher);
    }

    public int sizeLimit() {
        return sizeLimit;
    }

    private static Cipher newCipher() {
        try {
            return Cipher.getInstance("Blowfish/CFB/NoPadding");
        } catch (GeneralSecurityException e) {
            throw new IllegalStateException("this JVM has no Blowfish in CFB mode", e);
        }
    }

    // ---------------------------------------------------------------- seal

    private static final int NOT_SEALED = 0, CUT_SHORT = 1, SEALED = 2;

    /** The result of opening one sealed text: its outcome and plaintext. */
    private static final class Seal {
        int outcome = NOT_SEALED;
        byte[] plain;
    }

    private static boolean isDigit64(int c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
    }

    /**
     * Opens sealed text: base64 of the standard alphabet ({@code ;} standing
     * for {@code /} in a report), the 4-byte marker, the plaintext and one
     * NUL that ends the block. A cut text keeps its complete groups, so that
     * a cut report (its marker matches) is told from something else.
     */
    private Seal openSealed(byte[] text, int from, int to, boolean semicolonIsSlash, Cipher cipher, byte[] key) {
        Seal seal = new Seal();
        int n = to - from;
        byte[] b64 = new byte[n];
        for (int i = 0; i < n; ++i) {
            int c = text[from + i] & 0xFF;
            if (isDigit64(c)) {
                b64[i] = (byte) c;
            } else if (c == ';' && semicolonIsSlash) {
                b64[i] = '/';
            } else if (c == '=') {
                if (i + 2 < n || (i + 2 == n && text[to - 1] != '=')) return seal;
                b64[i] = '=';
            } else {
                return seal;
            }
        }
        int whole = n - n % 4;
        byte[] block;
        try {
            block = Base64.getDecoder().decode(Arrays.copyOf(b64, whole));
        } catch (IllegalArgumentException e) {
            return seal;
        }
        if (block.length < 4) return seal;
        try {
            cipher.init(Cipher.DECRYPT_MODE, new SecretKeySpec(key, "Blowfish"), new IvParameterSpec(settings.sealIv));
            block = cipher.doFinal(block);
        } catch (GeneralSecurityException e) {
            return seal;
        }
        for (int i = 0; i < 4; ++i) {
            if (block[i] != settings.sealMarker[i]) return seal;
        }
        int end = 4;
        while (end < block.length && block[end] != 0) ++end;
        if (end == block.length) {
            seal.outcome = CUT_SHORT;
            return seal;
        }
        // The station's block ends with its one NUL: anything after it was added.
        if (end != block.length - 1 || whole != n) return seal;
        seal.outcome = SEALED;
        seal.plain = Arrays.copyOfRange(block, 4, end);
        return seal;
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
    // Only "3" and "2" are always written ("60" is too, but its absence has a
    // status of its own). Field 50 is read on its own.
    private static final boolean[] REQUIRED = {
        false, false, true, false, true, false, false, false, false, false, false, false, false, false, false, false};
    private static final Form[] FORMS = {
        (t, f, e) -> isUpperHex(t, f, e, 8),
        (t, f, e) -> equalsText(t, f, e, "0") || isUpperHex(t, f, e, 8),
        (t, f, e) -> equalsText(t, f, e, "30"),
        null,
        ReportOpener::isVersion,
        (t, f, e) -> equalsText(t, f, e, "0") || equalsText(t, f, e, "1") || equalsText(t, f, e, "4")
                || equalsText(t, f, e, "8"),
        // The browser's code and version: a station short of memory may
        // leave out the code, so any text.
        (t, f, e) -> true,
        ReportOpener::isOsVersion,
        fragment('0', 16), fragment('1', 16), fragment('2', 16), fragment('3', 16),
        fragment('4', 8), fragment('5', 8), fragment('6', 8),
        (t, f, e) -> e > f,
    };

    private static byte[] slice(byte[] t, int from, int to) {
        return Arrays.copyOfRange(t, from, to);
    }

    private static boolean fail(OpenedReport out, byte[] key) {
        out.status = OpenStatus.FIELD_NOT_IN_FORM;
        out.field = key;
        out.fields.clear();
        out.request.clear();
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
        out.request.put("6", slice(t, from + 2, bar));
        out.request.put("7", slice(t, rest + 2, rest + 3));
        rest += 4;
        if (!equalsText(t, rest, to, "32=0|")) {
            // What stands between "8=" and the closing "|32=0|" is the
            // caller's text, whatever bytes it holds.
            if (!startsWith(t, rest, to, "8=") || to - rest <= 8) return false;
            out.request.put("8", slice(t, rest + 2, to - 6));
        }
        out.request.put("32", slice(t, to - 2, to - 1));
        return true;
    }

    private static boolean splitReport(byte[] t, OpenedReport out) {
        if (!startsWith(t, 0, t.length, "3|")) return fail(out, "prefix");
        int pos = 2, next = 0;
        while (pos < t.length) {
            int eq = indexOf(t, (byte) '=', pos, t.length);
            int keyEnd = eq < 0 ? t.length : eq;
            int form = next;
            while (form < KEYS.length && !equalsText(t, pos, keyEnd, KEYS[form])) ++form;
            if (eq < 0 || form == KEYS.length) return fail(out, slice(t, pos, Math.min(keyEnd, pos + 8)));
            for (int skipped = next; skipped < form; ++skipped) {
                if (REQUIRED[skipped]) return fail(out, KEYS[skipped]);
            }
            int valueEnd;
            if (FORMS[form] == null) {
                // Field 50 ends at the last "|32=0||2=": everything after it
                // is the station's own tail, which cannot hold that text.
                int close = lastIndexOf(t, "|32=0||2=", 0, t.length);
                if (close <= eq) return fail(out, KEYS[form]);
                valueEnd = close + 6;
                if (!splitRequest(t, eq + 1, valueEnd, out)) return fail(out, KEYS[form]);
                pos = close + 7;
            } else {
                int bar = indexOf(t, (byte) '|', eq + 1, t.length);
                valueEnd = bar < 0 ? t.length : bar;
                // The last field has no "|" after it.
                if (!FORMS[form].test(t, eq + 1, valueEnd) || bar == t.length - 1) return fail(out, KEYS[form]);
                pos = bar < 0 ? t.length : bar + 1;
            }
            out.fields.put(KEYS[form], slice(t, eq + 1, valueEnd));
            next = form + 1;
        }
        for (int rest = next; rest < KEYS.length; ++rest) {
            if (REQUIRED[rest]) return fail(out, KEYS[rest]);
        }
        return true;
    }

    private static final String LETTERS = "ABCDEFGHIJKLM";

    /**
     * Splits a host record's plaintext "A=..;B=..; .. M=;": A to J from the
     * start, where their forms are fixed, M and L from the end, so that K
     * (the host path) may hold ";L=..;". Returns null or the letter of the
     * first field not in its form.
     */
    static String splitHostRecord(byte[] t, byte[][] values) {
        int pos = 0;
        for (int i = 0; i < 10; ++i) {
            String letter = LETTERS.substring(i, i + 1);
            if (!startsWith(t, pos, t.length, letter + "=")) return letter;
            pos += 2;
            int semi = indexOf(t, (byte) ';', pos, t.length);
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
        if (!startsWith(t, pos, t.length, "K=")) return "K";
        pos += 2;
        int pathStart = pos;
        if (t.length < pathStart + 7 || !equalsText(t, t.length - 4, t.length, ";M=;")) return "M";
        int lEnd = t.length - 4, lStart = lEnd;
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

    /** Opens a report: the text an operation returned, without line end. */
    public OpenedReport open(byte[] report) {
        OpenedReport out = new OpenedReport();
        if (report.length > sizeLimit) {
            out.status = OpenStatus.TOO_LARGE;
            return out;
        }
        Seal seal = openSealed(report, 0, report.length, true, reportCipher.get(), settings.reportKey);
        if (seal.outcome != SEALED) {
            out.status = seal.outcome == CUT_SHORT ? OpenStatus.TRUNCATED : OpenStatus.NOT_A_REPORT;
            return out;
        }
        if (!splitReport(seal.plain, out)) return out;
        byte[] host = out.fields.get("60");
        if (host == null) {
            out.status = OpenStatus.HOST_RECORD_MISSING;
            return out;
        }
        Seal record = openSealed(host, 0, host.length, false, hostCipher.get(), settings.hostKey);
        if (record.outcome != SEALED) {
            out.status = OpenStatus.HOST_RECORD_DOES_NOT_OPEN;
            return out;
        }
        byte[][] values = new byte[13][];
        String bad = splitHostRecord(record.plain, values);
        if (bad != null) {
            out.status = OpenStatus.FIELD_NOT_IN_FORM;
            out.field = bad.getBytes(StandardCharsets.ISO_8859_1);
            return out;
        }
        for (int i = 0; i < 13; ++i) out.hostRecord.put(LETTERS.substring(i, i + 1), values[i]);
        out.timeChecksumOk = checksumMatches(values[6], values[7]);
        out.pathChecksumOk = checksumMatches(values[10], values[11]);
        out.status = out.timeChecksumOk && out.pathChecksumOk ? OpenStatus.OPENED : OpenStatus.CHECK_FAILED;
        return out;
    }

    /** The same for a report held as text (its characters are taken as bytes). */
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

    /** The report's checksum (fields 6, H and L) of any bytes, signed. */
    public static int signedChecksum(byte[] bytes) {
        if (bytes.length == 0) return -1;
        int crc = 0xFFFFFFFF;
        for (byte b : bytes) crc = (crc >>> 8) ^ TABLE[(b ^ crc) & 0xFF];
        return ~crc;
    }

    /** Field I of the report made when the station's counter stood at n (0 to 4294967295). */
    public static int sequenceValue(long n) {
        long next = n == 0xFFFFFFFFL ? n : n + 1;  // the station's counter stops at its limit
        return signedChecksum(Long.toString(n).getBytes(StandardCharsets.US_ASCII)) ^ (int) next;
    }

    // ---------------------------------------------------------------- main

    private static final int SLACK = 16;  // room for a "\r" and blanks around a full-size report

    /** The next line of at most limit + SLACK bytes; a longer one is read past and given as null content. */
    private static final class LineReader {
        private final InputStream in;
        private final int limit;
        boolean tooLong;

        LineReader(InputStream in, int limit) {
            this.in = new BufferedInputStream(in, 1 << 16);
            this.limit = limit;
        }

        byte[] next() throws IOException {
            ByteArrayOutputStream line = new ByteArrayOutputStream(1024);
            tooLong = false;
            boolean any = false;
            int c;
            while ((c = in.read()) >= 0) {
                any = true;
                if (c == '\n') break;
                if (tooLong) continue;
                if (line.size() >= limit + SLACK) {
                    tooLong = true;
                    line.reset();
                } else {
                    line.write(c);
                }
            }
            return any ? line.toByteArray() : null;
        }
    }

    private static byte[] trimmed(byte[] line) {
        int b = 0, e = line.length;
        while (b < e && " \t\r\n".indexOf(line[b]) >= 0) ++b;
        while (e > b && " \t\r\n".indexOf(line[e - 1]) >= 0) --e;
        return Arrays.copyOfRange(line, b, e);
    }

    private static int usage(String message) {
        System.err.println("ReportOpener: " + message);
        System.err.println("usage: java -jar vurn-server.jar --settings FILE [--code-page N] [--bytes] [--max-size BYTES]"
                + " < reports");
        return 2;
    }

    static int run(String[] args, InputStream in, OutputStream outStream) throws IOException {
        String settingsPath = null;
        int codePage = 1252;
        boolean bytes = false;
        int limit = DEFAULT_SIZE_LIMIT;
        for (int i = 0; i < args.length; ++i) {
            String a = args[i];
            if (a.equals("--settings") && i + 1 < args.length) {
                settingsPath = args[++i];
            } else if (a.equals("--code-page") && i + 1 < args.length) {
                try {
                    codePage = Integer.parseInt(args[++i]);
                } catch (NumberFormatException e) {
                    codePage = -1;
                }
                if (OpenedReport.codePage(codePage) == null) return usage("--code-page must be one of 874, 1250 to 1258");
            } else if (a.equals("--max-size") && i + 1 < args.length) {
                try {
                    limit = Integer.parseInt(args[++i]);
                } catch (NumberFormatException e) {
                    limit = 0;
                }
                if (limit < 1 || limit > (1 << 30)) return usage("--max-size needs a number of bytes from 1 to 1073741824");
            } else if (a.equals("--bytes")) {
                bytes = true;
            } else {
                return usage("unknown or incomplete option " + a);
            }
        }
        if (settingsPath == null) return usage("--settings FILE is needed");
        ServerSettings settings;
        try {
            settings = ServerSettings.parse(new String(Files.readAllBytes(Paths.get(settingsPath)),
                    StandardCharsets.ISO_8859_1));
        } catch (IOException e) {
            System.err.println("ReportOpener: cannot read settings file " + settingsPath);
            return 1;
        } catch (IllegalArgumentException e) {
            System.err.println("ReportOpener: " + settingsPath + ": " + e.getMessage());
            return 1;
        }
        ReportOpener opener = new ReportOpener(settings, limit);
        PrintStream out = new PrintStream(new java.io.BufferedOutputStream(outStream, 1 << 16), false,
                StandardCharsets.UTF_8);
        LineReader reader = new LineReader(in, limit);
        long lines = 0, failed = 0;
        byte[] line;
        while ((line = reader.next()) != null) {
            ++lines;
            OpenedReport report;
            if (reader.tooLong) {
                report = new OpenedReport();
                report.status = OpenStatus.TOO_LARGE;
            } else {
                report = opener.open(trimmed(line));
            }
            if (!report.ok()) ++failed;
            out.print(report.toJson(codePage, bytes));
            out.print('\n');
        }
        out.flush();
        if (failed == 0) return 0;
        System.err.println("ReportOpener: " + failed + " of " + lines + " reports did not open");
        return 1;
    }

    public static void main(String[] args) throws IOException {
        System.exit(run(args, System.in, System.out));
    }
}
