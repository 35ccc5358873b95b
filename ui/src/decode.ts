// Reading what the native side answered. A decoder takes any value and returns
// the typed one, or throws a Shape saying what was expected and where, so that a
// malformed answer fails at the call that asked for it instead of in a view later.

export type Decoder<T> = (value: unknown) => T;

/** A value that is not what was expected: `expected` says what it should have
 * been, `path` where it sits in the answer ("" for the answer itself). */
export class Shape extends Error {
  constructor(
    readonly expected: string,
    readonly path = "",
  ) {
    super(path === "" ? expected : `${expected} in "${path}"`);
  }

  /** The same fault, seen from the value that holds this one under `key`. */
  within(key: string | number): Shape {
    const step = typeof key === "number" ? `[${key}]` : key;
    const joiner = this.path === "" || this.path.startsWith("[") ? "" : ".";
    return new Shape(this.expected, `${step}${joiner}${this.path}`);
  }
}

function inside<T>(key: string | number, decode: Decoder<T>, value: unknown): T {
  try {
    return decode(value);
  } catch (fault) {
    throw fault instanceof Shape ? fault.within(key) : fault;
  }
}

export const text: Decoder<string> = (value) => {
  if (typeof value !== "string") throw new Shape("a string");
  return value;
};

export const flag: Decoder<boolean> = (value) => {
  if (typeof value !== "boolean") throw new Shape("true or false");
  return value;
};

export const count: Decoder<number> = (value) => {
  if (typeof value !== "number" || !Number.isFinite(value) || value < 0) throw new Shape("a non-negative number");
  return value;
};

/** A place on the screen, which may lie left of or above its origin. */
export const coordinate: Decoder<number> = (value) => {
  if (typeof value !== "number" || !Number.isFinite(value)) throw new Shape("a number");
  return value;
};

/** An answer that carries nothing but the success itself. */
export const nothing: Decoder<null> = (value) => {
  if (value !== null) throw new Shape("null");
  return null;
};

export function oneOf<T extends string>(values: readonly T[], expected: string): Decoder<T> {
  return (value) => {
    if (!values.includes(value as T)) throw new Shape(expected);
    return value as T;
  };
}

/** Null, or a field left out, reads as null. */
export function orNull<T>(decode: Decoder<T>): Decoder<T | null> {
  return (value) => {
    if (value === null || value === undefined) return null;
    try {
      return decode(value);
    } catch (fault) {
      // Only the value itself could have been null; a fault inside it stays as it is.
      throw fault instanceof Shape && fault.path === "" ? new Shape(`${fault.expected} or null`) : fault;
    }
  };
}

/** A field that may be left out; it stays out of the decoded record. */
export function optional<T>(decode: Decoder<T>): Decoder<T | undefined> {
  return (value) => (value === undefined ? undefined : decode(value));
}

export function listOf<T>(decode: Decoder<T>): Decoder<T[]> {
  return (value) => {
    if (!Array.isArray(value)) throw new Shape("a list");
    return value.map((item, index) => inside(index, decode, item));
  };
}

export function pair<A, B>(first: Decoder<A>, second: Decoder<B>): Decoder<[A, B]> {
  return (value) => {
    if (!Array.isArray(value) || value.length !== 2) throw new Shape("a pair");
    return [inside(0, first, value[0]), inside(1, second, value[1])];
  };
}

type Fields<T> = { [K in keyof T]-?: Decoder<T[K]> };

/** A record with exactly the typed fields of `fields`; others in the answer are ignored. */
export function object<T>(fields: Fields<T>): Decoder<T> {
  return (value) => {
    if (typeof value !== "object" || value === null || Array.isArray(value)) throw new Shape("an object");
    const source = value as Record<string, unknown>;
    const decoded: Record<string, unknown> = {};
    for (const [key, decode] of Object.entries(fields) as [string, Decoder<unknown>][]) {
      const field = inside(key, decode, source[key]);
      if (field !== undefined) decoded[key] = field;
    }
    return decoded as T;
  };
}
