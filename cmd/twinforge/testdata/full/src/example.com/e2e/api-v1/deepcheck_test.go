package api

import (
	"fmt"
	"reflect"
	"testing"

	"example.com/e2e/other"
	"example.com/e2e/typelevel"
)

// filler sets every exported member, element and map entry to a value
// that depends on a counter, so that two fills give equal, unshared values.
type filler struct{ n int }

var thingType = reflect.TypeOf((*other.Thing)(nil)).Elem()

func (f *filler) fill(v reflect.Value, depth int) {
	f.n++
	switch v.Kind() {
	case reflect.Bool:
		v.SetBool(f.n%2 == 0)
	case reflect.Int, reflect.Int8, reflect.Int16, reflect.Int32, reflect.Int64:
		v.SetInt(int64(f.n))
	case reflect.Uint, reflect.Uint8, reflect.Uint16, reflect.Uint32, reflect.Uint64:
		v.SetUint(uint64(f.n))
	case reflect.Float32, reflect.Float64:
		v.SetFloat(float64(f.n))
	case reflect.String:
		v.SetString(fmt.Sprintf("s%d", f.n))
	case reflect.Ptr:
		if depth > 4 {
			return
		}
		p := reflect.New(v.Type().Elem())
		f.fill(p.Elem(), depth+1)
		v.Set(p)
	case reflect.Slice:
		if depth > 8 {
			return
		}
		s := reflect.MakeSlice(v.Type(), 2, 2)
		for i := 0; i < 2; i++ {
			f.fill(s.Index(i), depth+1)
		}
		v.Set(s)
	case reflect.Map:
		if depth > 8 {
			return
		}
		m := reflect.MakeMap(v.Type())
		for i := 0; i < 2; i++ {
			k := reflect.New(v.Type().Key()).Elem()
			f.fill(k, depth+1)
			e := reflect.New(v.Type().Elem()).Elem()
			f.fill(e, depth+1)
			m.SetMapIndex(k, e)
		}
		v.Set(m)
	case reflect.Struct:
		for i := 0; i < v.NumField(); i++ {
			if v.Field(i).CanSet() {
				f.fill(v.Field(i), depth+1)
			}
		}
	case reflect.Interface:
		if v.Type() == thingType {
			r := &other.Ref{}
			f.fill(reflect.ValueOf(r).Elem(), depth+1)
			v.Set(reflect.ValueOf(r))
		}
	}
}

// unshared fails when a and b, deeply equal, share a pointer, a map or a
// slice's backing array.
func unshared(t *testing.T, path string, a, b reflect.Value) {
	switch a.Kind() {
	case reflect.Ptr:
		if a.IsNil() {
			return
		}
		if a.Pointer() == b.Pointer() && a.Type().Elem().Size() > 0 {
			t.Errorf("%s: pointer shared", path)
		}
		unshared(t, "(*"+path+")", a.Elem(), b.Elem())
	case reflect.Slice:
		if a.Len() > 0 && a.Pointer() == b.Pointer() && a.Type().Elem().Size() > 0 {
			t.Errorf("%s: backing array shared", path)
		}
		for i := 0; i < a.Len(); i++ {
			unshared(t, fmt.Sprintf("%s[%d]", path, i), a.Index(i), b.Index(i))
		}
	case reflect.Map:
		if a.IsNil() {
			return
		}
		if a.Pointer() == b.Pointer() {
			t.Errorf("%s: map shared", path)
		}
		for _, k := range a.MapKeys() {
			unshared(t, fmt.Sprintf("%s[%v]", path, k), a.MapIndex(k), b.MapIndex(k))
		}
	case reflect.Struct:
		for i := 0; i < a.NumField(); i++ {
			unshared(t, path+"."+a.Type().Field(i).Name, a.Field(i), b.Field(i))
		}
	case reflect.Interface:
		if !a.IsNil() {
			unshared(t, path, a.Elem(), b.Elem())
		}
	}
}

// copyOf calls DeepCopy through the pointer and returns the copied value.
func copyOf(p reflect.Value) reflect.Value {
	out := p.MethodByName("DeepCopy").Call(nil)[0]
	if out.Kind() == reflect.Ptr && p.Elem().Kind() != reflect.Ptr {
		return out.Elem()
	}
	return out
}

func checkType(t *testing.T, zero interface{}) {
	typ := reflect.TypeOf(zero)
	orig, twin := reflect.New(typ), reflect.New(typ)
	(&filler{}).fill(orig.Elem(), 0)
	(&filler{}).fill(twin.Elem(), 0)
	if !reflect.DeepEqual(orig.Interface(), twin.Interface()) {
		t.Fatalf("%v: the filler is not deterministic", typ)
	}
	c := copyOf(orig)
	if !reflect.DeepEqual(orig.Elem().Interface(), c.Interface()) {
		t.Errorf("%v: copy differs:\n%#v\n%#v", typ, orig.Elem().Interface(), c.Interface())
	}
	unshared(t, typ.String(), orig.Elem(), c)

	into := reflect.New(typ)
	orig.MethodByName("DeepCopyInto").Call([]reflect.Value{into})
	if !reflect.DeepEqual(orig.Elem().Interface(), into.Elem().Interface()) {
		t.Errorf("%v: DeepCopyInto differs", typ)
	}
	unshared(t, typ.String()+"(into)", orig.Elem(), into.Elem())

	// Changing every value of the copy leaves the original as it was.
	mutateInPlace(c)
	if !reflect.DeepEqual(orig.Interface(), twin.Interface()) {
		t.Errorf("%v: changing the copy changed the original", typ)
	}

	if m := orig.MethodByName("DeepCopyThing"); m.IsValid() {
		got := m.Call(nil)[0].Interface()
		want := orig.Interface()
		if reflect.TypeOf(got).Kind() != reflect.Ptr {
			want = orig.Elem().Interface()
		}
		if !reflect.DeepEqual(got, want) {
			t.Errorf("%v: DeepCopyThing differs", typ)
		}
	}
}

// mutateInPlace changes every leaf reachable from v without replacing
// pointers, maps or slices, so that any sharing shows in the original.
func mutateInPlace(v reflect.Value) {
	switch v.Kind() {
	case reflect.Int, reflect.Int8, reflect.Int16, reflect.Int32, reflect.Int64:
		if v.CanSet() {
			v.SetInt(v.Int() + 7)
		}
	case reflect.String:
		if v.CanSet() {
			v.SetString(v.String() + "!")
		}
	case reflect.Bool:
		if v.CanSet() {
			v.SetBool(!v.Bool())
		}
	case reflect.Ptr, reflect.Interface:
		if !v.IsNil() {
			mutateInPlace(v.Elem())
		}
	case reflect.Slice:
		for i := 0; i < v.Len(); i++ {
			mutateInPlace(v.Index(i))
		}
	case reflect.Map:
		for _, k := range v.MapKeys() {
			e := reflect.New(v.Type().Elem()).Elem()
			e.Set(v.MapIndex(k))
			mutateInPlace(e)
			if e.Kind() != reflect.Map && e.Kind() != reflect.Ptr && e.Kind() != reflect.Interface {
				v.SetMapIndex(k, e)
			}
		}
	case reflect.Struct:
		for i := 0; i < v.NumField(); i++ {
			mutateInPlace(v.Field(i))
		}
	}
}

func TestDeepCopies(t *testing.T) {
	for _, zero := range []interface{}{
		Everything{}, Inner{}, Flat{}, Labels{}, Chain{}, PtrCopy{}, ValCopy{}, IntoPtr{},
		IntoVal{}, Both{}, ByValue{}, Node{}, other.Ref{}, typelevel.Chosen{}, Shapes{}, Empty{}, Tree{},
	} {
		checkType(t, zero)
	}
}

func TestNilAndEmpty(t *testing.T) {
	if (*Everything)(nil).DeepCopy() != nil {
		t.Error("nil *Everything copies to non-nil")
	}
	if Labels(nil).DeepCopy() != nil {
		t.Error("nil Labels copies to non-nil")
	}
	var e Everything
	if !reflect.DeepEqual(e.DeepCopy(), &e) {
		t.Error("zero Everything copies to another value")
	}
}

func TestInterfaceMethods(t *testing.T) {
	var _ other.Thing = &other.Ref{}
	var _ other.Thing = &Both{}
	var _ other.Thing = ByValue{}
	if (*other.Ref)(nil).DeepCopyThing() != nil {
		t.Error("nil *Ref gives a non-nil Thing")
	}
}
