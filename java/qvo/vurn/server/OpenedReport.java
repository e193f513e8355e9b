package qvo.vurn.server;

import java.nio.charset.Charset;
import java.nio.charset.StandardCharsets;
import java.util.Collections;
import java.util.LinkedHashMap;
import java.util.Map;

/**
 * A report as it opened: its status and, as far as they opened, its fields
 * in report order, the pairs of field 50 and the host record. Values are the
 * station's bytes exactly as it sent them.
 */
public final class OpenedReport {
    OpenStatus status = OpenStatus.NOT_A_REPORT;
    byte[] field = new byte[0];
    final Map<String, byte[]> fields = new LinkedHashMap<>();
    final Map<String, byte[]> request = new LinkedHashMap<>();
    final Map<String, byte[]> hostRecord = new LinkedHashMap<>();
    boolean timeChecksumOk;
    boolean pathChecksumOk;

    public OpenStatus status() {
        return status;
    }

    public boolean ok() {
        return status == OpenStatus.OPENED;
    }

    /** With FIELD_NOT_IN_FORM: the key of the field ("56", "50", "K", ...). */
    public String field() {
        return new String(field, StandardCharsets.ISO_8859_1);
    }

    /** The report's fields in order; empty unless the whole report is in form. */
    public Map<String, byte[]> fields() {
        return Collections.unmodifiableMap(fields);
    }

    /** The pairs of field 50, when it is present. */
    public Map<String, byte[]> request() {
        return Collections.unmodifiableMap(request);
    }

    /** The host record "A" to "M", when it opened and is in form. */
    public Map<String, byte[]> hostRecord() {
        return Collections.unmodifiableMap(hostRecord);
    }

    public boolean timeChecksumOk() {
        return timeChecksumOk;
    }

    public boolean pathChecksumOk() {
        return pathChecksumOk;
    }

    /** One line saying what the status means for this report. */
    public String message() {
        String f = field();
        switch (status) {
            case OPENED:
                return "the report and its host record opened and both checks hold";
            case TOO_LARGE:
                return "the input is larger than the size limit";
            case NOT_A_REPORT:
                return "not a report under these settings: it does not decode or its marker does not match";
            case TRUNCATED:
                return "the report is cut short: its sealed text has no terminating NUL";
            case FIELD_NOT_IN_FORM:
                if (f.equals("prefix")) return "the report does not start with its prefix 3|";
                if (f.length() == 1 && f.charAt(0) >= 'A' && f.charAt(0) <= 'M') {
                    return "host record field " + f + " is not in its form";
                }
                return "field " + f + " is not in its form";
            case HOST_RECORD_MISSING:
                return "the report has no host record (field 60)";
            case HOST_RECORD_DOES_NOT_OPEN:
                return "the host record (field 60) does not open under the host key";
            default:
                if (!timeChecksumOk && !pathChecksumOk) {
                    return "H is not the checksum of G, and L is not the checksum of K";
                }
                return timeChecksumOk ? "L is not the checksum of K" : "H is not the checksum of G";
        }
    }

    /** The Java charset of a Windows ANSI code page this opener can show, or null. */
    public static Charset codePage(int page) {
        switch (page) {
            case 874: return Charset.forName("x-windows-874");
            case 1250: case 1251: case 1252: case 1253: case 1254: case 1255: case 1256: case 1257: case 1258:
                return Charset.forName("windows-" + page);
            default: return null;
        }
    }

    private static final char[] HEX = "0123456789abcdef".toCharArray();

    private static void appendValue(StringBuilder out, byte[] bytes, Charset charset, boolean hex) {
        out.append('"');
        if (hex) {
            for (byte b : bytes) out.append(HEX[(b >> 4) & 15]).append(HEX[b & 15]);
        } else {
            String text = new String(bytes, charset);
            for (int i = 0; i < text.length(); ++i) {
                char c = text.charAt(i);
                if (c == '"' || c == '\\') {
                    out.append('\\').append(c);
                } else if (c < 0x20) {
                    out.append("\\u00").append(HEX[c >> 4]).append(HEX[c & 15]);
                } else {
                    out.append(c);
                }
            }
        }
        out.append('"');
    }

    private static void appendObject(StringBuilder out, Map<String, byte[]> map, Charset charset, boolean hex) {
        out.append('{');
        boolean first = true;
        for (Map.Entry<String, byte[]> e : map.entrySet()) {
            if (!first) out.append(',');
            first = false;
            appendValue(out, e.getKey().getBytes(StandardCharsets.ISO_8859_1), charset, false);
            out.append(':');
            appendValue(out, e.getValue(), charset, hex);
        }
        out.append('}');
    }

    /**
     * The object vurn open prints, on one line: values decoded from the
     * station's code page (874, 1250 to 1258), or with bytes as lower-case
     * hex of their bytes.
     */
    public String toJson(int codePage, boolean bytes) {
        Charset charset = codePage(codePage);
        if (charset == null) charset = codePage(1252);
        StringBuilder out = new StringBuilder(1024);
        out.append("{\"status\":\"").append(status.jsonName()).append('"');
        if (!ok()) {
            out.append(",\"error\":");
            appendValue(out, message().getBytes(StandardCharsets.ISO_8859_1), charset, false);
        }
        if (status == OpenStatus.FIELD_NOT_IN_FORM) {
            out.append(",\"field\":");
            appendValue(out, field, charset, false);
        }
        out.append(",\"fields\":");
        appendObject(out, fields, charset, bytes);
        out.append(",\"request\":");
        appendObject(out, request, charset, bytes);
        out.append(",\"host_record\":");
        if (hostRecord.isEmpty()) {
            out.append("null,\"checks\":null}");
            return out.toString();
        }
        appendObject(out, hostRecord, charset, bytes);
        out.append(",\"checks\":{\"H_is_checksum_of_G\":").append(timeChecksumOk)
                .append(",\"L_is_checksum_of_K\":").append(pathChecksumOk).append("}}");
        return out.toString();
    }
}
