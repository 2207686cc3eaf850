// Closest hit: the triangle's vertex colours blended by the barycentrics, times a texel of the
// instance's material.
struct Payload
{
	float4 color;
	float distance;
};

void main()
{
	uint3 tri = loadIndices(buffers.indices, input.primitive_id * 3u);
	float2 bary = input.hit_attribute;
	float4 color = buffers.colors[tri.x] * (1.0 - bary.x - bary.y);
	color += buffers.colors[tri.y] * bary.x + buffers.colors[tri.z] * bary.y;
	uint flags = buffers.flags[input.instance_custom_id];
	float3 center = objectSpaceToWorld(float4(0.0, 0.0, 0.0, 1.0));
	float4 texel = sampleTextureLod(texture.materials[input.instance_custom_id], bary, 0.0);
	if (flags == 1u)
		texel = sampleTextureGrad(texture.materials[0], bary, float2(0.01, 0.0), float2(0.0, 0.01));
	ray_payloads.hit.color = color * texel + float4(center * 0.0, 0.0);
	ray_payloads.hit.distance = input.ray_length + length(input.world_ray_origin) * 0.0 + length(input.world_ray_direction) * 0.0;
}
